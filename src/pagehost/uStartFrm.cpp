#include "pagehost/uStartFrm.h"

#include "pagehost/uMainFrm.h"

TStartFrm::TStartFrm(TMainFrm& host, IPagePlug& plug, std::unique_ptr<IStartSheet> sheet)
    : m_Host(host), m_Plug(plug), m_Sheet(std::move(sheet)) {
  SetName("StartFrm");
  m_Plug.Add(m_Sheet->Widget());
  m_Plug.SetVisible(m_Sheet->Widget(), false);
  m_Sheet->OnClick = [this] { ScrollBoxBackClick(); };
  SetMessageHandler(WM_FRM_BLOCKMOVE, [this](vcl::TMessage&) { MsgBlockMove(); });
  SetMessageHandler(WM_BR_MOVE, [this](vcl::TMessage&) { MsgMove(); });
  SetMessageHandler(WM_FRM_SHOW, [this](vcl::TMessage&) { MsgShowFrm(); });
  SetMessageHandler(WM_FRM_HIDE, [this](vcl::TMessage&) { MsgHideFrm(); });
  SetMessageHandler(WM_BR_RELOADSKIN, [this](vcl::TMessage&) { MsgReloadSkin(); });
}

TStartFrm::~TStartFrm() {
  m_Sheet->OnClick = nullptr;
  m_Plug.Remove(m_Sheet->Widget());
}

bool TStartFrm::FrameShowing() const { return m_Plug.IsVisible(m_Sheet->Widget()); }

void TStartFrm::ShowFrame() { m_Plug.SetVisible(m_Sheet->Widget(), true); }
void TStartFrm::HideFrame() { m_Plug.SetVisible(m_Sheet->Widget(), false); }

void TStartFrm::Fit() {
  pagehost::TPageAreaValues area = m_Host.Area();
  ShowFrame();
  m_iW = area.m_iW;
  m_iH = area.m_iH;
}

void TStartFrm::MsgBlockMove() { Fit(); }

void TStartFrm::MsgMove() {
  pagehost::TPageAreaValues area = m_Host.Area();
  if (area.m_iW != m_iW || area.m_iH != m_iH) Fit();
}

void TStartFrm::MsgShowFrm() {
  if (!FrameShowing()) ShowFrame();
  MsgMove();
}

void TStartFrm::MsgHideFrm() {
  if (FrameShowing()) HideFrame();
}

void TStartFrm::ScrollBoxBackClick() {
  if (IPageHostLink* link = m_Host.UsableLink(); link && m_Host.m_HotTabID == m_TabID) link->IPC_MostTop();
}

void TStartFrm::MsgReloadSkin() {}
