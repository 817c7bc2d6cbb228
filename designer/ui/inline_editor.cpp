// Inline editing on the canvas: a double-click puts an entry over a text, Code 128 or QR element; it
// shares the properties pane's content row when the pane has one, so both show what is typed.
#include "designer/ui/inline_editor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "core/error_log.h"
#include "designer/element_geometry.h"
#include "designer/element_values.h"
#include "designer/label_renderer.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/properties_panel.h"

namespace tavorin {

namespace {
constexpr int MIN_ENTRY_FONT = 8;
constexpr int TEXT_MIN_W = 60, TEXT_PAD_H = 6;
constexpr int SYMBOL_FONT_DOTS = 14, SYMBOL_MIN_W = 80, SYMBOL_PAD_H = 8;
const QString SYMBOL_FONT = QStringLiteral("Consolas");
const QString ENTRY_SHEET = QStringLiteral(
    "QLineEdit { background: #FFFFFF; color: #000000; border: 1px solid #FFFFFF; padding: 0px; }"
    "QLineEdit:focus { border: 1px solid #1060C0; }");

bool edited_inline(const std::string& type) { return type == "text" || type == "barcode128" || type == "qrcode"; }

QString content_text(const ojson& e) {
  auto it = e.find("content");
  return it != e.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

int entry_font_px(double dots, double scale) {
  return int(std::clamp<double>(std::trunc(dots * scale), MIN_ENTRY_FONT, MAX_FONT_DOTS));
}
}  // namespace

void InlineEntry::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && on_escape) return on_escape();
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && on_return) return on_return();
  QLineEdit::keyPressEvent(e);
}

// Opaque, so typing repaints the entry alone and never the label under it. Style sheets clear the
// mark each time they polish the entry; it is set again after them.
bool InlineEntry::event(QEvent* e) {
  const bool handled = QLineEdit::event(e);
  if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange) setAttribute(Qt::WA_OpaquePaintEvent);
  return handled;
}

QString LabelBuilderTab::inline_edit_elem_id() const { return inline_entry_ ? inline_edit_id_ : QString(); }

void LabelBuilderTab::_on_double_click(QMouseEvent* event) {
  if (!canvas_) return;
  const std::optional<QString> hit =
      CanvasGeometry{session_, canvas_->view}._hit_element(event->position().x(), event->position().y());
  if (!hit) return;
  const ojson* e = session_._get_elem(*hit);
  if (!e || !edited_inline(elem_type(*e))) return;
  if (session_._sel_id != *hit) {
    session_._sel_id = *hit;
    session_._sel_ids.insert(*hit);  // the press before the double-click has selected it already
    after_edit(DesignerRefresh::Pane::Primary);
  }
  _start_inline_edit(*hit);
}

void LabelBuilderTab::_start_inline_edit(const QString& id) {
  const ojson* e = session_._get_elem(id);
  if (!e || !canvas_ || !edited_inline(elem_type(*e)) || id == inline_edit_elem_id()) return;
  _cancel_inline_edit();
  e = session_._get_elem(id);  // cancelling another edit may have written its element back
  if (!e) return;
  inline_edit_id_ = id;
  inline_edit_original_ = content_text(*e);

  const PxBox b = CanvasGeometry{session_, canvas_->view}._bbox_px(*e);
  const double scale = canvas_->view._scale;
  TextVar* const pane_row = pane_content_of(id);
  auto* entry = new InlineEntry(canvas_);
  entry->setObjectName(QStringLiteral("inline_edit_entry"));
  entry->own_text = !pane_row;
  entry->setText(pane_row ? pane_row->get() : *inline_edit_original_);
  QFont f;
  int w = 0, h = 0;
  if (elem_type(*e) == "text") {
    const int fs = entry_font_px(geometry_num(*e, "font_size", 40), scale);
    f = QFont(elem_text(*e, "font", QStringLiteral("Oswald")));
    f.setPixelSize(fs);  // the entry's letters as large as the text they cover
    w = std::max(TEXT_MIN_W, b.x2 - b.x1);
    h = std::max(fs + TEXT_PAD_H, b.y2 - b.y1);
  } else {
    const int fs = entry_font_px(SYMBOL_FONT_DOTS, scale);
    f = QFont(SYMBOL_FONT);
    f.setPixelSize(fs);
    w = std::max(SYMBOL_MIN_W, b.x2 - b.x1);
    h = fs + SYMBOL_PAD_H;
  }
  entry->setFont(f);
  entry->setFrame(false);
  entry->setStyleSheet(ENTRY_SHEET);
  entry->setFixedSize(w, h);
  entry->on_escape = [this] { _cancel_inline_edit(); };
  entry->on_return = [this] { _commit_inline_edit(); };
  QObject::connect(entry, &QLineEdit::textEdited, entry, [this, entry](const QString& text) {
    try {
      if (entry->own_text) return;
      // Typing goes through the pane's content row while it shows this element, else straight to it.
      if (TextVar* row = pane_content_of(inline_edit_id_))
        row->set(text);
      else
        apply_prop_to(inline_edit_id_, "content", text.toStdString(), false);
    } catch (const std::exception& ex) {
      _tv_log(QStringLiteral("Inline edit: ") + QString::fromUtf8(ex.what()));
    }
  });
  if (pane_row)
    QObject::connect(pane_row, &TextVar::changed, entry, [entry](const QString& t) {
      if (entry->text() != t) entry->setText(t);
    });
  inline_entry_ = entry;
  entry->move(b.x1, b.y1);
  entry->show();
  entry->raise();
  entry->setFocus();
  entry->selectAll();
}

TextVar* LabelBuilderTab::pane_content_of(const QString& id) const {
  return properties_panel_ && properties_panel_->shown_element() == id ? properties_panel_->content_var() : nullptr;
}

namespace {
void retire(QPointer<QLineEdit>& entry) {
  if (!entry) return;
  entry->hide();
  entry->deleteLater();  // it may be its own key handler that ends the edit
  entry = nullptr;
}
}  // namespace

void LabelBuilderTab::_commit_inline_edit() {
  auto* entry = qobject_cast<InlineEntry*>(inline_entry_.data());
  if (!entry) return;
  const QString id = inline_edit_id_;
  if (entry->own_text) apply_prop_to(id, "content", entry->text().toStdString(), false);
  retire(inline_entry_);
  inline_edit_id_.clear();
  inline_edit_original_.reset();
  after_inline_edit(id);
}

// What the content row refreshes after a write, held back while the entry lay over the element.
void LabelBuilderTab::after_inline_edit(const QString& id) {
  if (canvas_) canvas_->setFocus();
  after_edit({DesignerRefresh::Pane::CheckLine, DesignerRefresh::Zpl::Revision, true, id});
}

void LabelBuilderTab::_cancel_inline_edit() {
  if (!inline_entry_) return;
  const QString id = inline_edit_id_;
  const std::optional<QString> orig = inline_edit_original_;
  retire(inline_entry_);
  inline_edit_id_.clear();
  inline_edit_original_.reset();
  if (orig && session_._get_elem(id)) {
    session_.set_property(id, "content", orig->toStdString());
    if (TextVar* row = pane_content_of(id)) row->set(*orig);
  }
  after_inline_edit(id);
}

void LabelBuilderTab::finish_inline_edit(InlineEditEnd how) {
  if (!inline_entry_) return;
  if (how == InlineEditEnd::Commit)
    _commit_inline_edit();
  else
    _cancel_inline_edit();
}

void LabelBuilderTab::place_inline_editor() {
  if (!inline_entry_ || !canvas_) return;
  const ojson* e = session_._get_elem(inline_edit_id_);
  if (!e) {
    // The element went away under the entry: there is nothing left to edit.
    retire(inline_entry_);
    inline_edit_id_.clear();
    inline_edit_original_.reset();
    return;
  }
  const PxBox b = CanvasGeometry{session_, canvas_->view}._bbox_px(*e);
  inline_entry_->move(b.x1, b.y1);
  inline_entry_->show();
  inline_entry_->raise();
  inline_entry_->setFocus();
}

}  // namespace tavorin
