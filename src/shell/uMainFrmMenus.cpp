// TMainFrm: the menu bar and its popup menus, the menu commands, the status bar's toggles, the
// Internet options command, the message box and the about box.
#include "shell/uMainFrm.h"
#include "shell/uShellDialog.h"

// ---- dialogs ---------------------------------------------------------------------------------------

void TMainFrm::ShowPrompt(const std::string& text) {
  if (m_Options.OnPrompt) {
    m_Options.OnPrompt(text);
    return;
  }
  if (!m_PromptFrm) m_PromptFrm = std::make_unique<TPromptFrm>();
  if (m_PromptFrm->Visible()) return;
  m_PromptFrm->SetShowCaption(text);
  m_PromptFrm->Show();
}
