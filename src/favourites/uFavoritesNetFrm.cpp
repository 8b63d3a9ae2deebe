/*
 * Builds the log-in, register and upload forms on TNetFrmBase. The base lays out labels, edits and
 * buttons and records them, and InitNetFrm then applies the shell font, runs the dialog setup and
 * swaps each recorded button's icon for the one its skin field names. Each derived constructor
 * adds its controls, binds Enter keys and OnShow, and calls InitNetFrm last, because the font and
 * icon passes reach only controls already recorded. The button handlers trim the edits, pass the
 * request to IFavoritesRequests without waiting, wipe password copies and end the form through
 * Finish.
 */
#include "favourites/uFavoritesNetFrm.h"

#include <ctime>
#include <filesystem>

#include "platform/rtl/Strings.h"
#include "dialogs/uUserFont.h"
#include "skin/uSkinControl.h"

namespace favourites {

TNetFrmBase::TNetFrmBase(int clientWidth, int clientHeight, const std::string& caption)
    : TFavoritesDialog(clientWidth, clientHeight, caption, nullptr) {
  CaptionLabel.SetBounds(10, 8, 240, 17);
  CaptionLabel.SetCaption(caption);
}

void TNetFrmBase::Finish() {
  // A modal result ends a modal run, and Hide covers a form shown without one; callers set
  // m_Result before calling this.
  if (Modal()) SetModalResult(1);
  Hide();
}

vcl::TLabel& TNetFrmBase::AddLabel(vcl::TLabel& label, const std::string& text, int x, int y) {
  label.SetParent(this);
  label.SetCaption(text);
  // Only the position changes; width and height stay what the label already has.
  label.SetBounds(x, y, label.Width(), label.Height());
  m_Labels.push_back(&label);
  return label;
}

void TNetFrmBase::AddButton(TLumoIcoButton& button, const std::string& caption, int x, int y,
                            std::function<void()> onClick) {
  button.SetParent(this);
  button.SetBounds(x, y, 75, 25);
  button.SetCaption(caption);
  button.SetHint(caption);
  // The lambda holds its own copy of onClick, so the caller's function object need not outlive
  // this call.
  button.OnClick = [onClick](vcl::TObject*) { onClick(); };
  // The icon comes from SetButtonIcon after the skin pass.
  AddPushButton(button, true);
}

void TNetFrmBase::SetButtonIcon(TLumoIcoButton& button, std::string TDistinctive::*field) {
  // Only records the button and its skin field; InitNetFrm resolves the path.
  m_Icons.emplace_back(&button, field);
}

// Must run after every AddLabel, AddEdit and SetButtonIcon, since it walks their lists. The close
// button runs onClose, so closing the form that way gives the same result as the form's own
// Cancel.
void TNetFrmBase::InitNetFrm(std::function<void()> onClose) {
  CloseBut.OnClick = [onClose](vcl::TObject*) { onClose(); };
  for (vcl::TLabel* l : m_Labels) {
    l->Font().SetName(g_FontName);
    l->Font().SetSize(g_FontSize);
  }
  for (vcl::TWinControl* e : m_Edits) {
    e->Font().SetName(g_FontName);
    e->Font().SetSize(g_FontSize);
  }
  InitDialog();
  // Without a skin control the buttons keep the icon InitDialog gave them.
  if (!g_SkinControl) return;
  // The family gives every push button the confirm icon; each button here names its own.
  for (auto& [button, field] : m_Icons) {
    const std::string path = DialogPicture(g_SkinControl->m_Distinctive.*field);
    // The family's icon is dropped first, so a field naming no file leaves the button with no
    // icon.
    button->ImgIcon = nullptr;
    if (!path.empty()) button->SetIcoString(path);
  }
}

}  // namespace favourites

// ---- log-in ------------------------------------------------------------------------------------

TFavoritesOnlineFrm::TFavoritesOnlineFrm(IFavoritesRequests& requests)
    : TNetFrmBase(324, 196, "登录网络收藏夹"), m_Requests(requests) {
  AddLabel(Label1, "账号：", 40, 50);
  AddLabel(Label2, "密码：", 40, 85);
  AddEdit(NameEdt, 90, 47, 160);
  AddEdit(UserPawEdt, 90, 82, 160);
  UserPawEdt.SetPasswordChar(U'*');
  AddLabel(RegLabel, "注册新账号", 256, 85);
  RegLabel.Font().SetColor(vcl::clBlue);
  // The label works as a link: a click ends the form with tosReg for the caller to act on.
  RegLabel.OnClick = [this](vcl::TObject*) { RegLabelClick(); };
  AddButton(OKBut, "确 定", 150, 150, [this] { OKButClick(); });
  SetButtonIcon(OKBut, &TDistinctive::upgradeokimage);
  AddButton(CancelBut, "取 消", 235, 150, [this] { CancelButClick(); });
  SetButtonIcon(CancelBut, &TDistinctive::upgradeexitimage);
  AddLabel(VersionLabel, "Vantri浏览器1.0", 10, 175);
  // Enter in the account moves to the password, and Enter in the password submits as OK does.
  OnEnterKey(NameEdt, [this] { UserPawEdt.SetFocus(); });
  OnEnterKey(UserPawEdt, [this] { OKButClick(); });
  OnShow = [this](vcl::TObject*) { FormShow(); };
  InitNetFrm([this] { CancelButClick(); });
}

void TFavoritesOnlineFrm::FormShow() { NameEdt.SetFocus(); }

void TFavoritesOnlineFrm::OKButClick() {
  // Both fields are trimmed. An empty account or password sends nothing and leaves the form open.
  std::string id = rtl::Trim(NameEdt.Text()), paw = rtl::Trim(UserPawEdt.Text());
  if (id.empty() || paw.empty()) return;
  m_Requests.SendFavoritesOnline(id, paw);
  // The request made its own copy, so the local password is zeroed and the edit emptied; no copy
  // stays in this form.
  favourites::Wipe(paw);
  UserPawEdt.SetText("");
  // tosOK only means the log-in was queued; its result reaches the main window later through the
  // worker.
  m_Result = tosOK;
  Finish();
}

void TFavoritesOnlineFrm::CancelButClick() {
  m_Result = tosExit;
  Finish();
}

void TFavoritesOnlineFrm::RegLabelClick() {
  m_Result = tosReg;
  Finish();
}

// ---- register ----------------------------------------------------------------------------------

TFavoritesRegFrm::TFavoritesRegFrm(IFavoritesRequests& requests)
    : TNetFrmBase(297, 238, "登录网络收藏夹"), m_Requests(requests) {
  AddLabel(Label1, "账号：", 30, 50);
  AddLabel(Label2, "密码：", 30, 85);
  AddLabel(Label3, "确认密码：", 30, 120);
  AddEdit(NameEdt, 105, 47, 160);
  AddEdit(UserPawEdt, 105, 82, 160);
  AddEdit(ConfirmEdt, 105, 117, 160);
  UserPawEdt.SetPasswordChar(U'*');
  ConfirmEdt.SetPasswordChar(U'*');
  AddButton(OKBut, "确 定", 120, 190, [this] { OKButClick(); });
  SetButtonIcon(OKBut, &TDistinctive::upgradeokimage);
  AddButton(CancelBut, "取 消", 205, 190, [this] { CancelButClick(); });
  SetButtonIcon(CancelBut, &TDistinctive::upgradeexitimage);
  OnEnterKey(NameEdt, [this] { UserPawEdt.SetFocus(); });
  OnEnterKey(UserPawEdt, [this] { ConfirmEdt.SetFocus(); });
  OnEnterKey(ConfirmEdt, [this] { OKButClick(); });
  OnShow = [this](vcl::TObject*) { FormShow(); };
  InitNetFrm([this] { CancelButClick(); });
}

void TFavoritesRegFrm::FormShow() { NameEdt.SetFocus(); }

void TFavoritesRegFrm::OKButClick() {
  std::string id = rtl::Trim(NameEdt.Text());
  std::string paw = rtl::Trim(UserPawEdt.Text()), confirm = rtl::Trim(ConfirmEdt.Text());
  // ok needs a non-empty account and equal password and confirm texts, which includes both being
  // empty.
  bool ok = !id.empty() && paw == confirm;
  if (ok) m_Requests.SendFavoritesReg(id, paw);
  // Wiped on both paths; on a mismatch the edits keep their text and the form stays open.
  favourites::Wipe(paw);
  favourites::Wipe(confirm);
  if (!ok) return;
  UserPawEdt.SetText("");
  ConfirmEdt.SetText("");
  Finish();
}

// ---- upload ------------------------------------------------------------------------------------

std::string TFavoritesUploadFrm::PresetName(std::time_t t) {
  std::tm local{};
  // localtime_r fills the local struct, so no shared static result is touched.
  localtime_r(&t, &local);
  char buf[32];
  // Each part is zero-padded, giving 19 characters, well inside the 32-byte buffer.
  std::strftime(buf, sizeof buf, "%Y-%m-%d-%H-%M-%S", &local);
  return std::string(buf) + "备份";
}

TFavoritesUploadFrm::TFavoritesUploadFrm(IFavoritesRequests& requests, std::string favoritesPath,
                                         std::function<std::time_t()> now)
    : TNetFrmBase(374, 225, "上传收藏夹"), m_Requests(requests), m_FavoritesPath(std::move(favoritesPath)) {
  AddLabel(Label1, "收藏夹名称：", 20, 45);
  AddLabel(Label2, "收藏夹简介：(不超过50个汉字)", 20, 80);
  AddEdit(FavoritesNameEdt, 110, 42, 240);
  FavoritesNameEdt.SetMaxLength(40);
  AddEdit(IntroductionMemo, 20, 100, 330, 70);
  IntroductionMemo.SetMaxLength(40);
  AddButton(OKBut, "上 传", 190, 185, [this] { OKButClick(); });
  SetButtonIcon(OKBut, &TDistinctive::upgradeokimage);
  AddButton(CancelBut, "取 消", 275, 185, [this] { CancelButClick(); });
  SetButtonIcon(CancelBut, &TDistinctive::upgradeexitimage);
  // A null now falls back to the current system time.
  FavoritesNameEdt.SetText(PresetName(now ? now() : std::time(nullptr)));
  FavoritesNameEdt.SelectAll();
  OnEnterKey(FavoritesNameEdt, [this] { IntroductionMemo.SetFocus(); });
  // The introduction travels as one INI value: Return types no line break into it.
  IntroductionMemo.OnKeyPress = [](vcl::TObject*, char32_t& ch) {
    // Setting the key to 0 swallows it.
    if (ch == U'\r' || ch == U'\n') ch = 0;
  };
  OnShow = [this](vcl::TObject*) { FormShow(); };
  InitNetFrm([this] { CancelButClick(); });
}

void TFavoritesUploadFrm::FormShow() {
  FavoritesNameEdt.SetFocus();
  FavoritesNameEdt.SelectAll();
}

void TFavoritesUploadFrm::OKButClick() {
  // The name is trimmed at once; the introduction is trimmed only after its line breaks are
  // blanked.
  std::string name = rtl::Trim(FavoritesNameEdt.Text()), intro = IntroductionMemo.Text();
  // Pasted line breaks become blanks, so the whole introduction stays one value.
  for (char& c : intro)
    if (c == '\r' || c == '\n') c = ' ';
  intro = rtl::Trim(intro);
  // An empty name leaves the form open with nothing sent.
  if (name.empty()) return;
  std::error_code ec;
  // The upload is queued only when the favourites path is a regular file; a missing file, or an
  // error while checking it, still closes the form, with no request and no message.
  if (std::filesystem::is_regular_file(m_FavoritesPath, ec)) m_Requests.SendFavoritesUpload(name, intro, m_FavoritesPath);
  Finish();
}
