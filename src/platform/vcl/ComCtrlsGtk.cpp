// The tree view's GTK side: a GtkTreeView (in a scrolled window) over a GtkTreeStore that
// mirrors the model (image, text, the node), fixed row height and Indent per level. Pointer input goes to the form's
// dispatcher, which decides selection, drags and the popup as for every control; GTK's own
// handling of presses (its selection, reorder and drag-and-drop) never runs. The inline edit is
// GTK's editable text cell, reported back through the model's EndEdit.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GtkInput.h"

namespace vcl::detail {

namespace {

enum { kColImage, kColText, kColNode, kColumns };

class TTreeWidget {
 public:
  explicit TTreeWidget(TTreeView& view) : view_(view) {
    store_ = gtk_tree_store_new(kColumns, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_POINTER);
    widget_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
    GtkTreeView* tv = GTK_TREE_VIEW(widget_);
    gtk_tree_view_set_headers_visible(tv, FALSE);
    gtk_tree_view_set_enable_search(tv, FALSE);
    gtk_tree_view_set_reorderable(tv, FALSE);
    gtk_tree_view_set_show_expanders(tv, FALSE);
    column_ = gtk_tree_view_column_new();
    gtk_tree_view_column_set_sizing(column_, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_expand(column_, TRUE);
    pixbuf_ = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column_, pixbuf_, FALSE);
    gtk_tree_view_column_add_attribute(column_, pixbuf_, "pixbuf", kColImage);
    text_ = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column_, text_, TRUE);
    gtk_tree_view_column_add_attribute(column_, text_, "text", kColText);
    // The row's text starts where the inline edit's does and the edit reaches the row's end.
    gtk_cell_renderer_set_padding(text_, 0, 0);
    gtk_tree_view_append_column(tv, column_);
    gtk_tree_view_set_fixed_height_mode(tv, TRUE);
    // Long trees scroll: the view sits in a scrolled window, which is what the control places.
    scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scroller_), widget_);
    gtk_widget_show(widget_);

    g_signal_connect(widget_, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(widget_, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(widget_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(widget_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(OnDestroy), this);
    g_signal_connect(text_, "edited", G_CALLBACK(OnEdited), this);
    g_signal_connect(text_, "editing-canceled", G_CALLBACK(OnEditingCanceled), this);
    g_signal_connect(text_, "editing-started", G_CALLBACK(OnEditingStarted), this);

    view_.NativeModelChanged = [this] { Schedule(); };
    view_.NativeSelectionChanged = [this] {
      Flush();
      ShowSelection();
    };
    view_.NativeNodeAt = [this](int x, int y) { return NodeAt(x, y); };
    view_.NativeBeginEdit = [this](TTreeNode* node) { BeginEdit(node); };
    view_.NativeEndEdit = [this] { StopEdit(); };
    Rebuild();
  }

  GtkWidget* Widget() const { return scroller_; }

 private:
  ~TTreeWidget() {
    if (idle_) g_source_remove(idle_);
    if (font_) pango_font_description_free(font_);
    g_object_unref(store_);
  }

  // The control's font, as the rows and the inline edit draw it.
  void TakeFont() {
    const TFont& f = view_.Font();
    if (font_) pango_font_description_free(font_);
    font_ = pango_font_description_new();
    pango_font_description_set_family(font_, f.Name().c_str());
    pango_font_description_set_absolute_size(font_, double(f.PixelSize()) * PANGO_SCALE);
    pango_font_description_set_weight(font_, f.Style().Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font_, f.Style().Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    g_object_set(text_, "font-desc", font_, nullptr);
  }

  // ---- the mirror ----

  void Schedule() {
    dirty_ = true;
    if (!idle_) idle_ = g_idle_add(OnIdle, this);
  }
  static gboolean OnIdle(gpointer self) {
    auto* w = static_cast<TTreeWidget*>(self);
    w->idle_ = 0;
    w->Flush();
    return G_SOURCE_REMOVE;
  }
  void Flush() {
    if (dirty_) Rebuild();
  }

  GdkPixbuf* Pixbuf(int index) {
    TImageList* images = view_.Images();
    const TBitmap* bmp = images && index >= 0 ? images->Image(index) : nullptr;
    if (!bmp || !bmp->Surface()) return nullptr;
    auto it = pixbufs_.find(bmp);
    if (it != pixbufs_.end()) return it->second;
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(bmp->Surface(), 0, 0, bmp->Width(), bmp->Height());
    pixbufs_[bmp] = pb;
    return pb;
  }

  void Add(TTreeNode* node, GtkTreeIter* parent) {
    GtkTreeIter iter;
    gtk_tree_store_append(store_, &iter, parent);
    const int image = node->Selected() && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
    gtk_tree_store_set(store_, &iter, kColImage, Pixbuf(image), kColText, node->Text().c_str(), kColNode, node, -1);
    for (int i = 0; i < node->Count(); ++i) Add(node->Item(i), &iter);
  }

  void Expand(TTreeNode* node, GtkTreePath* path) {
    if (!node->HasChildren()) return;
    if (node->Expanded()) gtk_tree_view_expand_row(GTK_TREE_VIEW(widget_), path, FALSE);
    gtk_tree_path_down(path);
    for (int i = 0; i < node->Count(); ++i) {
      Expand(node->Item(i), path);
      gtk_tree_path_next(path);
    }
    gtk_tree_path_up(path);
  }

  void Rebuild() {
    dirty_ = false;
    rebuilding_ = true;
    GtkTreeView* tv = GTK_TREE_VIEW(widget_);
    for (auto& [bmp, pb] : pixbufs_)
      if (pb) g_object_unref(pb);
    pixbufs_.clear();
    TakeFont();
    gtk_tree_view_set_level_indentation(tv, view_.Indent());
    gtk_tree_view_set_enable_tree_lines(tv, view_.ShowLines);
    // The column takes the view's width by expanding; a fixed width would widen the scroller.
    gtk_tree_view_column_set_fixed_width(column_, 1);
    gtk_cell_renderer_set_fixed_size(text_, -1, view_.ItemHeight());
    gtk_cell_renderer_set_fixed_size(pixbuf_, view_.Images() ? view_.Images()->Width() : 0, view_.ItemHeight());
    if (view_.ShowRoot()) gtk_cell_renderer_set_padding(pixbuf_, view_.Indent(), 0);
    gtk_tree_store_clear(store_);
    for (int i = 0; i < view_.Items().RootCount(); ++i) Add(view_.Items().Root(i), nullptr);
    GtkTreePath* path = gtk_tree_path_new_first();
    for (int i = 0; i < view_.Items().RootCount(); ++i) {
      Expand(view_.Items().Root(i), path);
      gtk_tree_path_next(path);
    }
    gtk_tree_path_free(path);
    rebuilding_ = false;
    ShowSelection();
  }

  // The path of a node: its index at every level.
  GtkTreePath* PathOf(const TTreeNode* node) {
    GtkTreePath* path = gtk_tree_path_new();
    for (const TTreeNode* n = node; n; n = n->Parent()) gtk_tree_path_prepend_index(path, n->Index());
    return path;
  }

  void ShowSelection() {
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(widget_));
    gtk_tree_selection_unselect_all(sel);
    if (TTreeNode* node = view_.Selected()) {
      GtkTreePath* path = PathOf(node);
      // The focus row (GTK's cursor, where it draws the focus frame) is the chosen row; moving
      // it would end an inline edit, which has the row already.
      if (!editable_) gtk_tree_view_set_cursor(GTK_TREE_VIEW(widget_), path, nullptr, FALSE);
      gtk_tree_selection_select_path(sel, path);
      gtk_tree_path_free(path);
    }
  }

  TTreeNode* NodeAt(int x, int y) {
    Flush();
    if (x < 0 || y < 0 || x >= view_.Width() || y >= view_.Height()) return nullptr;
    int bx = 0, by = 0;
    gtk_tree_view_convert_widget_to_bin_window_coords(GTK_TREE_VIEW(widget_), x, y, &bx, &by);
    GtkTreePath* path = nullptr;
    // The whole row counts, as in the model: ask at the column's left edge.
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(widget_), 1, by, &path, nullptr, nullptr, nullptr)) return nullptr;
    GtkTreeIter iter;
    TTreeNode* node = nullptr;
    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(store_), &iter, path))
      gtk_tree_model_get(GTK_TREE_MODEL(store_), &iter, kColNode, &node, -1);
    gtk_tree_path_free(path);
    return node;
  }

  // ---- the inline edit ----

  void BeginEdit(TTreeNode* node) {
    Flush();
    GtkTreePath* path = PathOf(node);
    g_object_set(text_, "editable", TRUE, nullptr);
    gtk_widget_grab_focus(widget_);
    gtk_tree_view_set_cursor_on_cell(GTK_TREE_VIEW(widget_), path, column_, text_, TRUE);
    gtk_tree_path_free(path);
  }

  void StopEdit() {
    g_object_set(text_, "editable", FALSE, nullptr);
    if (editable_ && !reporting_) {
      GtkCellEditable* e = editable_;
      editable_ = nullptr;
      gtk_cell_editable_editing_done(e);
      gtk_cell_editable_remove_widget(e);
      ShowSelection();
    }
  }

  static void OnEditingStarted(GtkCellRenderer*, GtkCellEditable* editable, const gchar*, TTreeWidget* w) {
    w->editable_ = editable;
    if (!GTK_IS_ENTRY(editable)) return;
    // The edit writes in the rows' font (GTK's own entry would take the theme's).
    PangoAttrList* attrs = pango_attr_list_new();
    if (w->font_) pango_attr_list_insert(attrs, pango_attr_font_desc_new(w->font_));
    gtk_entry_set_attributes(GTK_ENTRY(editable), attrs);
    pango_attr_list_unref(attrs);
    // A thin plain frame over the whole row: the theme's thick focus ring beside the row's
    // highlight looked like a caret at the row's far end.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "entry { border: 1px solid #7a7a7a; border-radius: 0; box-shadow: none; outline: none; margin: 0; }", -1,
        nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(editable)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    // The whole text is chosen, so typing replaces it, with the insertion point at its end;
    // after the entry took the focus, which would move the cursor. The row's highlight goes
    // while the edit lasts: its strip beside the edit's end looked like a caret there.
    g_idle_add(SelectAll, g_object_ref(editable));
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(w->widget_)));
  }
  static gboolean SelectAll(gpointer entry) {
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    g_object_unref(entry);
    return G_SOURCE_REMOVE;
  }
  static void OnEdited(GtkCellRendererText*, const gchar*, const gchar* text, TTreeWidget* w) {
    if (!w->editable_) return;  // the model ended the edit itself
    w->editable_ = nullptr;
    w->reporting_ = true;
    w->view_.SetEditingText(text);
    w->view_.EndEdit(true);
    w->reporting_ = false;
    w->ShowSelection();
  }
  static void OnEditingCanceled(GtkCellRenderer*, TTreeWidget* w) {
    if (!w->editable_) return;
    w->editable_ = nullptr;
    w->reporting_ = true;
    w->view_.EndEdit(false);
    w->reporting_ = false;
    w->ShowSelection();
  }

  // ---- input ----

  TPointerEvent Event(double xRoot, double yRoot, guint state, guint32 time) {
    TPointerEvent ev;
    const TPoint z = view_.ParentForm()->ClientToScreen({0, 0});
    ev.Pos = {int(xRoot) - z.X, int(yRoot) - z.Y};
    ev.Screen = {int(xRoot), int(yRoot)};
    ev.Shift = gtkinput::ShiftOf(state);
    ev.Time = time;
    return ev;
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, TTreeWidget* w) {
    TForm* form = w->view_.ParentForm();
    TMouseButton b;
    if (!form || !gtkinput::ButtonOf(e->button, b)) return TRUE;
    if (e->type == GDK_BUTTON_PRESS) {
      if (!gtk_widget_has_focus(w->widget_)) gtk_widget_grab_focus(w->widget_);
      form->Input().MouseDown(b, w->Event(e->x_root, e->y_root, e->state, e->time));
    } else if (e->type == GDK_BUTTON_RELEASE) {
      form->Input().MouseUp(b, w->Event(e->x_root, e->y_root, e->state, e->time));
    }
    // The dispatcher makes double clicks from two presses; GTK's own are dropped.
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, TTreeWidget* w) {
    if (TForm* form = w->view_.ParentForm()) form->Input().MouseMove(w->Event(e->x_root, e->y_root, e->state, e->time));
    return TRUE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, TTreeWidget* w) {
    std::uint16_t vk = gtkinput::VirtualKey(e->keyval);
    const TShiftState shift = gtkinput::ShiftOf(e->state);
    if (vk) w->view_.HandleKeyDown(vk, shift);
    if (char32_t ch = gtkinput::TypedChar(e)) w->view_.HandleKeyPress(ch);
    return TRUE;  // the model moves the selection, not GTK's cursor
  }

  static void OnDestroy(GtkWidget*, TTreeWidget* w) {
    w->view_.NativeModelChanged = nullptr;
    w->view_.NativeSelectionChanged = nullptr;
    w->view_.NativeNodeAt = nullptr;
    w->view_.NativeBeginEdit = nullptr;
    w->view_.NativeEndEdit = nullptr;
    for (auto& [bmp, pb] : w->pixbufs_)
      if (pb) g_object_unref(pb);
    delete w;
  }

  TTreeView& view_;
  GtkTreeStore* store_ = nullptr;
  GtkWidget* widget_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkTreeViewColumn* column_ = nullptr;
  GtkCellRenderer* pixbuf_ = nullptr;
  GtkCellRenderer* text_ = nullptr;
  GtkCellEditable* editable_ = nullptr;
  PangoFontDescription* font_ = nullptr;
  std::unordered_map<const TBitmap*, GdkPixbuf*> pixbufs_;
  guint idle_ = 0;
  bool dirty_ = true;
  bool rebuilding_ = false;
  bool reporting_ = false;
};

}  // namespace

void* MakeTreeWidget(TTreeView& view) { return (new TTreeWidget(view))->Widget(); }

}  // namespace vcl::detail
