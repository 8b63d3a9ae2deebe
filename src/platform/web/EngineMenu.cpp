// The engine's own context menu (in an edit field, on a selection), in the window's language:
// its labels come from the engine's catalogue, which lacks a few of the newer ones. Those get
// our words; one we have no words for leaves the menu rather than show English.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/web/WebContext.h"

namespace web::detail {

namespace {

bool IsAscii(const char* text) {
  for (const char* p = text; p && *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

const char* OurLabel(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return "粘贴为纯文本(_L)";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return "复制(_C)";
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return "剪切(_T)";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return "粘贴(_P)";
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return "删除(_D)";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return "全选(_A)";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return "复制图片(_Y)";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return "复制链接地址(_A)";
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return "插入表情符号(_E)";
    default: return nullptr;
  }
}

}  // namespace

void TranslateEngineMenu(WebKitContextMenu* menu) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  guint position = 0;
  for (GList* l = items; l; l = l->next, ++position) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item)) TranslateEngineMenu(sub);
    GtkAction* gtkAction = nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtkAction = webkit_context_menu_item_get_action(item);
    const char* label = gtkAction ? gtk_action_get_label(gtkAction) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!label || !IsAscii(label)) continue;
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    g_object_ref(item);
    webkit_context_menu_remove(menu, item);
    if (const char* ours = OurLabel(action)) {
      webkit_context_menu_insert(menu, webkit_context_menu_item_new_from_stock_action_with_label(action, ours),
                                 gint(position));
    } else {
      --position;  // no words for it: the item is gone
    }
    g_object_unref(item);
  }
  g_list_free(items);
}

}  // namespace web::detail
