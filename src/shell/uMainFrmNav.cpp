// TMainFrm: the toolbar, the address bar and the search box: navigating the hot tab, the
// address edit's keys and the suggestion list it opens, the search engines.
#include <string>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uAddressFrm.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

namespace {

constexpr char kSearchPlaceholder[] = "搜索";

}  // namespace

// ---- binding -----------------------------------------------------------------------------------

void TMainFrm::BindNavigationHandlers() {
  gobtn->OnClick = [this](vcl::TObject* s) { gobtnClick(s); };
  backbtn->OnClick = [this](vcl::TObject* s) { backbtnClick(s); };
  forwardbtn->OnClick = [this](vcl::TObject* s) { forwardbtnClick(s); };
  stopbtn->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) { stopbtnMouseUp(b); };
  refreshbtn->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
    refreshbtnMouseUp(b);
  };
  homebtn->OnClick = [this](vcl::TObject* s) { homebtnClick(s); };
  clearbtn->OnClick = [this](vcl::TObject* s) { clearbtnClick(s); };

  URLEdt->OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) { URLEdtKeyDown(key); };
  URLEdt->OnKeyUp = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState shift) { URLEdtKeyUp(key, shift); };
  URLEdt->OnDblClick = [this](vcl::TObject*) { URLEdtDblClick(); };
  URLEdt->OnChange = [this](vcl::TObject*) {
    if (!m_SettingURLTxt) m_URLEdtEdited = true;
  };
  // Left for the page or another control: the page's latest address if one waited, and back
  // to the address's start, as browsers show it.
  URLEdt->OnExit = [this](vcl::TObject*) {
    if (m_URLEdtPending && m_HotTabPos >= 0 && m_HotTabPos < m_TabList.Count()) {
      std::string url;
      {
        rtl::TLockGuard lock(m_TabListCS);
        url = TabAt(m_HotTabPos)->URL;
      }
      ShowURLTxt(url);
    }
    m_URLEdtPending = false;
    URLEdt->SetSelStart(0);
  };
  urlframe->OnDblClick = [this](vcl::TObject*) { urlframeDblClick(); };
  auto focusURL = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { URLEdt->SetFocus(); };
  urlframe->OnMouseDown = focusURL;
  URLIcoImg->OnMouseDown = focusURL;
  dropdownbtn->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
    if (b == vcl::mbLeft) dropdownbtnMouseUp();
  };

  SearchEdt->OnKeyPress = [this](vcl::TObject*, char32_t&) { SearchEdtKeyPress(); };
  SearchEdt->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    SearchEdtMouseDown();
  };
  SearchEdt->OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
    if (key != vcl::VK_RETURN) return;
    key = 0;
    searchbtnClick(SearchEdt);
  };
  searchframe->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    SearchEdt->SetFocus();
  };
  searchframe->OnDblClick = [this](vcl::TObject*) { SearchEdt->SelectAll(); };
  SearchIcoImg->OnClick = [this](vcl::TObject*) { SearchIcoImgClick(); };
  searchselbtn->OnClick = [this](vcl::TObject*) { searchselbtnClick(); };
  searchbtn->OnClick = [this](vcl::TObject* s) { searchbtnClick(s); };

  CreateSreachMenu();

  SetMessageHandler(WM_MSG_SELECTURL, [this](vcl::TMessage& m) { MsgSelectURL(m); });
  SetMessageHandler(WM_MSG_SELECTURLKEY, [this](vcl::TMessage& m) { MsgSelectURLKey(m); });
}

// ---- the hot tab ---------------------------------------------------------------------------------

void TMainFrm::gobtnClick(vcl::TObject*) {
  // 1.-2.
  const std::string text = URLEdt->Text();
  if (rtl::Trim(text).empty()) return;
  if (!m_Link || m_HotTabPos < 0 || m_HotTabPos >= m_TabList.Count()) return;
  // 3. The text as typed, blanks and all; sent, it is the user's edit no more.
  m_URLEdtEdited = false;
  PTabRecord tab = TabAt(m_HotTabPos);
  tab->TabType = tttURL;
  {
    rtl::TLockGuard lock(m_TabListCS);
    tab->URL = text;
  }
  tab->Tab->SetURL(text);
  // 4.-5.
  m_Link->IPC_OpenURL(tab->TabID, text, int32_t(tab->Sheet->BrHandle()));
  rtl::Trace("open", tab->TabID, text);
  SettabIco(tab, false);
  // 6. A favicon not cached yet is being fetched; the icon stays as it is meanwhile.
  if (std::string ico = SaveURLIco(tab->TabID, text); !ico.empty()) {
    URLIcoImg->LoadFromFile(ico);
    tab->URLIco = ico;
  }
}

void TMainFrm::backbtnClick(vcl::TObject*) {
  if (!m_Link || m_HotTabPos < 0 || m_HotTabPos >= m_TabList.Count()) return;
  PTabRecord tab = TabAt(m_HotTabPos);
  if (tab->TabType == tttURL) m_Link->IPC_Back(tab->TabID);
}

void TMainFrm::forwardbtnClick(vcl::TObject*) {
  if (!m_Link || m_HotTabPos < 0 || m_HotTabPos >= m_TabList.Count()) return;
  PTabRecord tab = TabAt(m_HotTabPos);
  if (tab->TabType == tttURL) m_Link->IPC_Forward(tab->TabID);
}

void TMainFrm::stopbtnMouseUp(vcl::TMouseButton Button) {
  if (!m_Link) return;
  if (Button == vcl::mbLeft) {
    if (m_HotTabPos >= 0 && m_HotTabPos < m_TabList.Count()) m_Link->IPC_Stop(TabAt(m_HotTabPos)->TabID);
  } else if (Button == vcl::mbRight) {
    for (int i = 0; i < m_TabList.Count(); ++i) m_Link->IPC_Stop(TabAt(i)->TabID);
  }
}

void TMainFrm::refreshbtnMouseUp(vcl::TMouseButton Button) {
  if (!m_Link) return;
  auto refresh = [this](PTabRecord tab) {
    if (tab->TabType != tttURL) return;
    SettabIco(tab, false);  // the loading animation resumes
    m_Link->IPC_Ref(tab->TabID);
  };
  if (Button == vcl::mbLeft) {
    if (m_HotTabPos >= 0 && m_HotTabPos < m_TabList.Count()) refresh(TabAt(m_HotTabPos));
  } else if (Button == vcl::mbRight) {
    for (int i = 0; i < m_TabList.Count(); ++i) refresh(TabAt(i));
  }
}

void TMainFrm::homebtnClick(vcl::TObject*) { CreateTab(g_HomeURL, true, tttURL); }

// ---- the address edit ----------------------------------------------------------------------------

void TMainFrm::ShowURLTxt(const std::string& sURL) {
  URLEdt->Font().SetColor(vcl::clWindowText);
  m_SettingURLTxt = true;
  URLEdt->SetText(sURL);
  m_SettingURLTxt = false;
  m_URLEdtEdited = m_URLEdtPending = false;
  // A box without the keyboard shows an address longer than itself from its start; the caret
  // left where the last text had it would show the end.
  if (!URLEdt->Focused()) URLEdt->SetSelStart(0);
}

void TMainFrm::ShowPageURLTxt(const std::string& sURL) {
  if (URLEdt->Focused() && m_URLEdtEdited) {
    m_URLEdtPending = true;
    return;
  }
  ShowURLTxt(sURL);
}

void TMainFrm::URLEdtKeyDown(std::uint16_t& Key) {
  if (Key != vcl::VK_DOWN && Key != vcl::VK_UP) return;
  if (m_AddressFrm && m_AddressFrm->Visible())
    m_AddressFrm->SetFocusItem(m_AddressFrm->m_SelectedAddressID + (Key == vcl::VK_DOWN ? 1 : -1));
  Key = 0;
}

namespace {

// A key that types into the edit (not a shortcut, a modifier or a move of the caret).
bool TypesText(std::uint16_t key, vcl::TShiftState shift) {
  if (shift.Contains(vcl::ssCtrl) || shift.Contains(vcl::ssAlt)) return false;
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == vcl::VK_SPACE || key == vcl::VK_DELETE ||
         (key >= 0x60 && key <= 0x6F) || (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF);
}

}  // namespace

void TMainFrm::URLEdtKeyUp(std::uint16_t& Key, vcl::TShiftState Shift) {
  switch (Key) {
    case vcl::VK_RETURN:
      HideAddressWindow();
      gobtnClick(URLEdt);
      return;
    case vcl::VK_DOWN:
    case vcl::VK_UP:
      Key = 0;
      return;
    case vcl::VK_BACK:
      return;
    case vcl::VK_ESCAPE:
      HideAddressWindow();
      return;
    default: {
      TDoubleList list;  // the history's entries, not owned
      GetFilterURL(URLEdt->Text(), list);
      // A paste or another shortcut, a modifier's release: suggestions only when there are
      // some, never an empty box.
      if (!TypesText(Key, Shift) && TAddressFrm::Showable(list).empty()) {
        HideAddressWindow();
        return;
      }
      ShowAddress(&list, true);
    }
  }
}

void TMainFrm::URLEdtDblClick() { URLEdt->SelectAll(); }

void TMainFrm::urlframeDblClick() {
  const int length = int(URLEdt->Chars().size());
  if (URLEdt->SelStart() == 0 && URLEdt->SelLength() == length) {
    URLEdt->SetSelStart(length);
    URLEdt->SetFocus();
  } else {
    URLEdt->SelectAll();
  }
}

void TMainFrm::dropdownbtnMouseUp() {
  bAddressState = !bAddressState;
  // Nothing recorded yet: no empty box under the address.
  if (bAddressState && TAddressFrm::Showable(m_URLList).empty()) {
    bAddressState = false;
    HideAddressWindow();
    return;
  }
  ShowAddress(&m_URLList, bAddressState);
}

void TMainFrm::GetFilterURL(const std::string& sURL, TDoubleList& pFilterList) {
  ForEachHistoryItem(m_URLList, [&](PHistoryItem item) {
    if (item->sURL.find(sURL) != std::string::npos) pFilterList.Add(item);
  });
}

// ---- the search box ------------------------------------------------------------------------------

void TMainFrm::ShowSearchPlaceholder() { ShowDefaultSearchTxt(); }

void TMainFrm::ShowDefaultSearchTxt() {
  SearchEdt->Font().SetColor(vcl::clGrayText);
  SearchEdt->SetText(kSearchPlaceholder);
  m_SearchPlaceholder = true;
}

// The placeholder goes by its flag, not by its text: a typed "搜索" is a search text.
void TMainFrm::SearchEdtKeyPress() {
  if (!m_SearchPlaceholder) return;
  m_SearchPlaceholder = false;
  SearchEdt->SetText("");
  SearchEdt->Font().SetColor(vcl::clWindowText);
}

void TMainFrm::SearchEdtMouseDown() { SearchEdtKeyPress(); }

void TMainFrm::CreateSreachMenu() {
  SreachPopmemu = std::make_unique<vcl::TPopupMenu>(this);
  SreachPopmemu->Images = &SreachImageList;
  vcl::TMenuItem& root = SreachPopmemu->Items();
  N30 = &root.Add(" 百度搜索", [this](vcl::TObject*) { N30Click(); });
  Google2 = &root.Add("Google搜索", [this](vcl::TObject*) { Google2Click(); });
  N31 = &root.Add("淘宝搜索", [this](vcl::TObject*) { N31Click(); });
  N30->Name = "N30";
  Google2->Name = "Google2";
  N31->Name = "N31";
  N30->ImageIndex = 0;
  Google2->ImageIndex = 1;
  N31->ImageIndex = 2;
}

void TMainFrm::LoadSreachImages() {
  // The engines' pictures in item order, from the skin's icons once it is loaded.
  SreachImageList.SetSize(16, 16);
  for (TSreachWeb engine : {swBaidu, swGoogle, swTaobao}) {
    vcl::TBitmap image(16, 16);
    if (std::string pic = SkinPicture(SreachIconFile(engine)); !pic.empty())
      if (IGPBitmap icon = gp::TGPBitmap::FromFile(pic))
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) image.SetPixelARGB(x, y, icon->GetPixel(x, y));
    SreachImageList.Add(image);
  }
}

void TMainFrm::SearchIcoImgClick() {
  if (!SreachPopmemu) return;
  if (SreachImageList.Count() == 0) LoadSreachImages();
  const vcl::TPoint at = SearchIcoImg->ClientToScreen({0, SearchIcoImg->Height()});
  SreachPopmemu->Popup(at.X, at.Y);
}

void TMainFrm::ChooseSreachWeb(TSreachWeb engine) {
  m_SreachWeb = engine;
  // A skin without the engine's icon keeps the icon shown before.
  if (std::string pic = SkinPicture(SreachIconFile(engine)); !pic.empty()) SearchIcoImg->LoadFromFile(pic);
}

std::string TMainFrm::SreachWeb(TSreachWeb nSreachWeb, const std::string& sSreachConnext) const {
  const std::string& endpoint = nSreachWeb == swGoogle   ? g_SearchGoogleURL
                                : nSreachWeb == swTaobao ? g_SearchTaobaoURL
                                                         : g_SearchBaiduURL;
  return BuildSreachURL(endpoint, nSreachWeb, sSreachConnext);
}

void TMainFrm::searchbtnClick(vcl::TObject*) {
  if (m_SearchPlaceholder) return;
  const std::string text = SearchEdt->Text();
  if (rtl::Trim(text).empty()) return;
  CreateTab(SreachWeb(m_SreachWeb, text), true, tttURL);
}
