/*
 * Shows the selected element's properties as editable rows and passes each edit on to the editor
 * and session. The panel holds one view at a time: begin_view retires the old view and makes a new
 * one, ViewBuilder or the caller fills it, and end_view puts it on screen. Handlers share a
 * liveness flag with their view and find elements again by id, because a view or a record can be
 * gone by the time a signal arrives. Changes made elsewhere come back through the panel's refresh
 * methods, which find their widgets in the rows_ map by property key.
 */
#include "designer/ui/properties_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "core/error_log.h"
#include "core/observable_vars.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "designer/design_history.h"
#include "designer/design_session.h"
#include "designer/element_kinds.h"
#include "designer/element_values.h"
#include "designer/font_preset_choices.h"
#include "designer/label_prefs.h"
#include "designer/label_renderer.h"
#include "designer/property_commands.h"
#include "designer/property_view.h"
#include "designer/ui/designer_dialogs.h"
#include "designer/ui/designer_editor.h"
#include "designer/ui/dialog_parts.h"
#include "designer/ui/hover_tooltip.h"
#include "designer/units.h"

namespace tavorin {

namespace {

using dialog_parts::show_item;

// The view's own font has this size, and the width of its digit 0 is the unit of the character
// widths below. A change here therefore resizes captions, entries and boxes together.
constexpr int CAPTION_PT = 8;
constexpr int SMALL_PT = 7;
constexpr int TITLE_PT = 9;
constexpr int TOGGLE_PT = 9;
constexpr int LAYER_PT = 11;
// The counts ending in CHARS are numbers of digit widths, not limits on text length; the one
// ending in PX is in pixels.
constexpr int CAPTION_CHARS = 13;
constexpr int SLIDER_ENTRY_CHARS = 6;
constexpr int ANGLE_ENTRY_CHARS = 5;
constexpr int COLOUR_BOX_CHARS = 11;
constexpr int SWATCH_CHARS = 3;
constexpr int FONT_BOX_MIN_CHARS = 6;
constexpr int FILE_ENTRY_CHARS = 10;
constexpr int SCALE_ENTRY_CHARS = 6;
constexpr int TOGGLE_CHARS = 2;
constexpr int CHECK_LINE_WRAP_PX = 165;
constexpr int DETENTS_PER_ROW = 4;
// Upper end of the rotation slider, whose range is inclusive: 0 and 359 are both positions, and a
// full turn has none of its own.
constexpr int ROTATION_MAX = 359;
constexpr double SLIDER_LIMIT = 2e9;  // a slider holds an int; no label is that large
const QString NO_SELECTION_TEXT =
    QStringLiteral("No element selected.\n\nClick an element on the\ncanvas to edit it,\nor add one above.");
const QString LAYER_FONT = QStringLiteral("Segoe UI");

// Every handler of a view: nothing once the view is retired, and no exception leaves the slot.
template <class F>
auto guarded(std::shared_ptr<bool> live, F f) {
  // The lambda owns a share of the flag, so the test stays valid even after the view and its
  // widgets are destroyed. The flag is tested once, on entry: a handler whose own edit replaces
  // the view still runs to its end.
  return [live = std::move(live), f = std::move(f)](auto&&... args) {
    if (!*live) return;
    try {
      f(std::forward<decltype(args)>(args)...);
    } catch (const std::exception& e) {
      _tv_log(QStringLiteral("Properties panel: ") + QString::fromUtf8(e.what()));
    }
  };
}

// Commits on Return, keypad Enter and focus loss, whether or not the text changed.
class CommitEntry : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Stays empty unless the creator sets it, and both events below test for that. An entry without
  // it behaves like a plain QLineEdit.
  std::function<void()> on_commit;

 protected:
  // The base class handles the key first, so the commit reads the finished text. Return leaves the
  // focus in the field, so leaving it later commits once more; the handler must accept the same
  // value twice.
  void keyPressEvent(QKeyEvent* e) override {
    QLineEdit::keyPressEvent(e);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && on_commit) on_commit();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (on_commit) on_commit();
  }
};

// Scrolling the pane over a slider or a choice list scrolls the pane; it never edits the element.
class PaneSlider : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  // An ignored wheel event is handed by Qt to the parent widget, and so on up to the scroll area.
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }
};

// A combo box would otherwise step to its next item under the wheel and report that as a user's
// choice.
class PaneCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }
};

// The font box shows the element's family at once and takes the whole family list when it is first
// opened or stepped through: a view of a text or a barcode is built at every selection, and most are
// never opened.
class FamilyCombo : public PaneCombo {
 public:
  using PaneCombo::PaneCombo;
  // Runs once per box. The family on show is read before clear() drops it and is selected again
  // after the list is in, with signals blocked, so filling the list does not look like a change of
  // choice.
  void fill() {
    if (filled_) return;
    filled_ = true;
    const QString shown = currentText();
    const QSignalBlocker quiet(this);
    clear();
    addItems(preset_font_families());
    show_item(this, shown);
  }
  void showPopup() override {
    fill();
    PaneCombo::showPopup();
  }

 protected:
  // Filled before the key is handled: arrow keys and typed letters step through the items, and
  // until then the box has just the element's own family.
  void keyPressEvent(QKeyEvent* e) override {
    fill();
    PaneCombo::keyPressEvent(e);
  }

 private:
  bool filled_ = false;
};

// One sheet per view: the widgets take their colours from TM as they are when the view is built.
QString view_sheet(const ThemeManager& tm) {
  // The first arg() call fills the markers %1 to %9 and the second takes the ones left, %10 to
  // %12, so the order of the arguments is what ties a colour to a rule. The tone and look
  // selectors match dynamic properties that the builder sets on its widgets.
  return QStringLiteral(
             "#prop_view { background: %1; }"
             "QLabel { color: %2; background: transparent; }"
             "QLabel[tone=\"muted\"] { color: %3; }"
             "QLabel[tone=\"accent\"] { color: %4; }"
             "QLineEdit { background: %5; color: %2; border: 1px solid %6; padding: 1px; }"
             "QComboBox { background: %5; color: %2; font-family: \"%11\"; font-size: %12pt; }"
             "QPushButton { background: %6; color: %2; border: 0; padding: 2px 4px; }"
             "QPushButton[look=\"active\"] { background: %7; color: %8; border: 1px inset %3; }"
             "QPushButton[look=\"danger\"] { background: %9; color: %8; padding: 4px; }"
             "QPushButton[look=\"apply\"] { background: %10; color: %8; }"
             "QPushButton[look=\"off\"] { background: %6; color: %3; }")
      .arg(tm.bg_panel(), tm.fg(), tm.fg_muted(), tm.accent(), tm.bg_input(), tm.bg_alt(), tm.info(), tm.fg_inv(),
           tm.danger())
      .arg(tm.accent2(), ThemeManager::FONT_UI, QString::number(CAPTION_PT));
}

// Qt does not evaluate property selectors again when a property changes, so the widget is
// unpolished and polished to pick up its new rule. Code that sets the property while the view is
// still being built can do without this, since the widget has not been shown yet.
void set_look(QWidget* w, const char* look) {
  w->setProperty("look", QString::fromLatin1(look));
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

// A key that is missing, null or of another type gives the default. An empty string counts as a
// value and is returned as it is.
QString text_key(const ojson& e, const char* key, const QString& def) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : def;
}

// A flag that elem_flag refuses reads as false, so one bad value in a record does not stop the
// rest of the view from being built.
bool flag_key(const ojson& e, const char* key) {
  try {
    return elem_flag(e, key);
  } catch (const DesignError&) {
    return false;
  }
}

// The selector is QLabel and the colour is inserted as given, so the caller passes text that a
// style sheet understands.
QString swatch_sheet(const QString& colour) {
  return QStringLiteral("QLabel { background: %1; border: 1px solid #000000; }").arg(colour);
}

// Clamped as a double before the cast, because casting a number outside int's range is undefined.
// For example 3000000000 becomes 2000000000.
int to_slider(std::int64_t v) { return int(std::clamp(double(v), -SLIDER_LIMIT, SLIDER_LIMIT)); }

// In a row of buttons that share the pane's width evenly: a caption too long for its share is cut
// rather than the pane widened.
QPushButton* sharing(QPushButton* b) {
  // Ignored makes the layout disregard the button's size hint, which is what lets it shrink below
  // its caption.
  b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return b;
}

// The caption is UTF-8 and is shown; the direction is the plain key handed to _align_to_label.
struct AlignButton {
  const char* caption;
  const char* direction;
};
const AlignButton ALIGN_BUTTONS[2][3] = {{{"◄ Left", "left"}, {"↔ H Center", "hcenter"}, {"► Right", "right"}},
                                         {{"▲ Top", "top"}, {"↕ V Center", "vcenter"}, {"▼ Bottom", "bottom"}}};

}  // namespace

// Builds one view's rows into its container. Handlers hold the view's liveness token, so a retired
// view that still receives a focus change writes nothing.
struct ViewBuilder {
  // The builder is a local of the method that makes the view and is gone once the rows stand.
  // Handlers therefore must not capture it: they take the editor's address, the id and widget
  // pointers by value.
  PropertiesPanel& panel;
  DesignerEditor& editor;
  const ThemeManager& tm;
  QWidget* view;
  QVBoxLayout* v;
  // The same flag that the panel's clear() sets to false; each guarded handler gets its own share
  // of it.
  std::shared_ptr<bool> live;
  // Empty in the view of several elements, so the rows that look up their element by id belong to
  // the one-element view.
  QString id;
  // Points at the caller's copy of the element and is valid while the rows are being built.
  // Handlers copy what they need from it, such as a slider's range.
  RowContext ctx;
  int char_px;
  // Filled by font_box and read by favorites under the same key, so a font row has to be built
  // before the presets that belong to it.
  std::map<std::string, QComboBox*> font_boxes;

  // The view's own font is the caption font: only another one is set on a widget.
  static void font_of(QWidget* w, int pt, bool bold) {
    if (pt != CAPTION_PT || bold) w->setFont(ui_font(pt, bold));
  }
  // Plain text keeps Qt from reading markup into a caption or a message. The tone, when given,
  // selects a colour rule of the view's sheet; without one the label has the normal text colour.
  QLabel* label(const QString& text, int pt, bool bold = false, const char* tone = nullptr) {
    auto* l = new QLabel(text, view);
    l->setTextFormat(Qt::PlainText);
    font_of(l, pt, bold);
    if (tone) l->setProperty("tone", QString::fromLatin1(tone));
    return l;
  }
  // A minimum and not a fixed width: short captions line up in a column, and a longer one is still
  // shown whole.
  QLabel* caption(const QString& text) {
    QLabel* l = label(text, CAPTION_PT);
    l->setMinimumWidth(char_px * CAPTION_CHARS);
    return l;
  }
  // The caption doubles as the object name until the caller sets another. An empty command leaves
  // the button unconnected, for callers whose handler needs the button itself or a sibling that
  // does not exist yet.
  QPushButton* button(const QString& text, int pt, std::function<void()> command, bool bold = false) {
    auto* b = new QPushButton(text, view);
    b->setObjectName(text);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // A click does not take the focus, so it does not by itself make the entry being typed in lose
    // focus and commit.
    b->setFocusPolicy(Qt::NoFocus);
    font_of(b, pt, bold);
    if (command) QObject::connect(b, &QPushButton::clicked, b, guarded(live, [command = std::move(command)](bool) { command(); }));
    return b;
  }
  // The layout joins the column at once, so rows appear in the order in which they are requested,
  // even if their widgets come later.
  QHBoxLayout* row() {
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    v->addLayout(h);
    return h;
  }
  void separator() {
    auto* f = new QFrame(view);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    v->addWidget(f);
  }
  void heading(const QString& text) { v->addWidget(label(text, CAPTION_PT, true)); }
  // Adds 10 pixels for border and padding: with a digit 7 pixels wide, 6 characters give 52. The
  // widget is returned with its own type, so the call can wrap its construction.
  template <class W>
  W* chars_wide(W* w, int chars) {
    w->setFixedWidth(char_px * chars + 10);
    return w;
  }
  // A count of 0 leaves the width to the layout. The object is a CommitEntry in either case, and
  // slider() and rotation() rely on that when they cast the result back.
  QLineEdit* entry(int chars, const QString& text) {
    auto* e = new CommitEntry(text, view);
    return chars > 0 ? chars_wide(static_cast<QLineEdit*>(e), chars) : e;
  }

  // Rows of the one-element view.

  void build(const PropRow& r, const ojson& e);
  void layer_bar();
  void content(const PropRow& r, const ojson& e);
  void slider(const PropRow& r);
  void font_box(const PropRow& r, const ojson& e);
  void toggles(const PropRow& r, const ojson& e);
  void favorites(const PropRow& r);
  void check(const PropRow& r, const ojson& e);
  void choice3(const PropRow& r, const ojson& e);
  void colour(const PropRow& r, const ojson& e, bool fill);
  void align_block();
  void style_copy_paste(const ojson& e);
  void image_file(const ojson& e);
  void check_line(const ojson& e);
  void delete_button(const QString& caption);
  // The rotation controls of both views; `apply` gets every new value.
  QSlider* rotation(const QString& heading_text, std::int64_t start, std::function<void(std::int64_t)> apply);
};

// Called once per row description, in the order of the list; each branch appends to the column.
// Rows that edit later keep the key or the id, not the reference e, which ends with the caller.
void ViewBuilder::build(const PropRow& r, const ojson& e) {
  switch (r.kind) {
    case RowKind::LayerBar: return layer_bar();
    case RowKind::Heading: {
      QLabel* h = label(property_heading(elem_type(e)), TITLE_PT, true, "accent");
      h->setObjectName(QStringLiteral("prop_heading"));
      v->addWidget(h);
      return;
    }
    case RowKind::Separator: return separator();
    case RowKind::Content: return content(r, e);
    case RowKind::FontBox: return font_box(r, e);
    case RowKind::StyleToggles: return toggles(r, e);
    case RowKind::Favorites: return favorites(r);
    case RowKind::Slider: return slider(r);
    case RowKind::Check: return check(r, e);
    case RowKind::Choice3: return choice3(r, e);
    case RowKind::Color: return colour(r, e, false);
    case RowKind::Fill: return colour(r, e, true);
    case RowKind::Rotation: {
      // The fraction is cut off, not rounded: 45.9 starts at 45. The refresh methods cut it in the
      // same way, so the angle shown does not jump between a build and a refresh.
      const std::int64_t start = std::int64_t(std::trunc(geometry_num(e, "rotation", 0)));
      QSlider* s = rotation(QStringLiteral("Rotation:"), start,
                            [t = &editor](std::int64_t a) { t->_apply_prop("rotation", a, true); });
      // Registered here and not inside rotation(), so the view of several elements has no
      // "rotation" row and a refresh from one element does not move its slider.
      panel.rows_[QStringLiteral("rotation")] = s;
      return;
    }
    case RowKind::AlignBlock: return align_block();
    case RowKind::StyleCopyPaste: return style_copy_paste(e);
    case RowKind::ImageFile: return image_file(e);
    case RowKind::CheckLine: return check_line(e);
    case RowKind::Delete: return delete_button(QStringLiteral("🗑 Delete Element"));
  }
}

void ViewBuilder::layer_bar() {
  struct Layer {
    const char* caption;
    const char* tip;
    DesignerCommand command;
  };
  const Layer layers[] = {{"⤒", "Bring to Front", DesignerCommand::BringToFront},
                          {"↑", "Bring Forward", DesignerCommand::BringForward},
                          {"↓", "Send Backward", DesignerCommand::SendBackward},
                          {"⤓", "Send to Back", DesignerCommand::SendToBack}};
  QHBoxLayout* h = row();
  for (const Layer& l : layers) {
    // The command is copied into the handler, because the table of layers is a local that ends
    // with this method.
    QPushButton* b = button(QString::fromUtf8(l.caption), LAYER_PT, [t = &editor, c = l.command] { t->run(c); });
    QFont f(LAYER_FONT);
    f.setPointSize(LAYER_PT);
    b->setFont(f);
    // Measured in the button's own font, which is larger than the caption font, so char_px would
    // make the button too narrow for its sign.
    b->setFixedWidth(QFontMetrics(f).horizontalAdvance(QLatin1Char('0')) * TOGGLE_CHARS + 14);
    new Tooltip(b, QString::fromUtf8(l.tip));
    h->addWidget(b);
  }
  h->addStretch(1);
}

// The text runs through a variable: typing sets it, and its change updates the entry and applies
// the property. Code that sets content_var_ from outside takes the same path, so entry and element
// both follow.
void ViewBuilder::content(const PropRow& r, const ojson& e) {
  auto* var = new TextVar(text_key(e, "content", QString::fromUtf8(r.text_def)), view);
  panel.content_var_ = var;
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  QLineEdit* en = entry(0, var->get());
  en->setObjectName(QStringLiteral("content"));
  h->addWidget(en, 1);
  panel.rows_[QStringLiteral("content")] = en;
  // textEdited reports typing but not setText, so the write back to the entry below does not come
  // round again.
  QObject::connect(en, &QLineEdit::textEdited, var, &TextVar::set);
  // The text is compared first because setText moves the cursor to the end, which would disturb
  // typing in the middle of a word.
  QObject::connect(var, &TextVar::changed, en, [en](const QString& t) {
    if (en->text() != t) en->setText(t);
  });
  // Applies at each change of the text, without waiting for Return or for the focus to leave.
  QObject::connect(var, &TextVar::changed, var, guarded(live, [t = &editor](const QString& text) {
                     t->_apply_prop("content", text.toStdString(), false);
                   }));
}

// An entry and a slider for one number. The entry applies on commit, the slider at each new
// position, and each brings the other into line. Range and start are worked out once, from the
// label and element as they are when the view is built.
void ViewBuilder::slider(const PropRow& r) {
  const SliderRange range = slider_range(r, ctx);
  const std::int64_t start = slider_start(r, ctx);
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  auto* en = static_cast<CommitEntry*>(entry(SLIDER_ENTRY_CHARS, panel_number(double(start))));
  en->setObjectName(QString::fromLatin1(r.key));
  h->addWidget(en);
  if (*r.unit) h->addWidget(label(QString::fromUtf8(r.unit), SMALL_PT, false, "muted"));
  h->addStretch(1);
  auto* s = new PaneSlider(Qt::Horizontal, view);
  s->setObjectName(QString::fromLatin1(r.key) + QStringLiteral("_slider"));
  s->setRange(to_slider(range.low), to_slider(range.high));
  s->setSingleStep(1);
  // A click beside the handle moves by a page, so with a page of 1 it changes the value by a
  // single unit.
  s->setPageStep(1);
  s->setValue(to_slider(start));
  // The slider takes the focus when clicked but is no stop for the Tab key, which goes on to the
  // next field.
  s->setFocusPolicy(Qt::ClickFocus);
  v->addWidget(s);
  // The entry is registered and not the slider: refreshes write numbers into rows_, and
  // show_number looks for a line edit there.
  panel.rows_[QString::fromLatin1(r.key)] = en;

  // A commit moves the slider itself; that move must not apply a second time.
  auto busy = std::make_shared<bool>(false);
  const std::string key = r.key;
  // Text that is no number is replaced by the slider's value and nothing is applied. Otherwise the
  // number is clamped, then rounded for the slider and the element. With a range of 1 to 500,
  // typing 612.4 gives 500: the slider goes to 500, the entry is rewritten and 500 is applied
  // once.
  en->on_commit = guarded(live, [en, s, busy, range, key, t = &editor] {
    const std::optional<double> n = parse_decimal(en->text());
    if (!n) {
      en->setText(panel_number(double(s->value())));
      return;
    }
    const double clamped = range.clamp(*n);
    const std::int64_t whole_number = rounded_sat(clamped);
    *busy = true;
    // setValue emits valueChanged before it returns, so raising the flag around this one call is
    // enough to keep the slider's handler quiet.
    s->setValue(to_slider(whole_number));
    *busy = false;
    en->setText(panel_number(clamped));
    t->_apply_prop(key, whole_number, true);
  });
  // Runs for a drag, a key or a click on the slider. The value needs no clamping here, since the
  // slider cannot leave its range.
  QObject::connect(s, &QSlider::valueChanged, s, guarded(live, [en, busy, key, t = &editor](int value) {
                     if (*busy) return;
                     en->setText(panel_number(double(value)));
                     t->_apply_prop(key, value, true);
                   }));
}

void ViewBuilder::font_box(const PropRow& r, const ojson& e) {
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  auto* cb = new FamilyCombo(view);
  cb->setObjectName(QString::fromLatin1(r.key));
  // As wide as the row leaves it, so a long family name never widens the pane.
  cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Together with the size policy this lets the box shrink to about six characters and grow with
  // the row.
  cb->setMinimumContentsLength(FONT_BOX_MIN_CHARS);
  cb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  show_item(cb, text_key(e, r.key, QString::fromUtf8(r.text_def)));
  h->addWidget(cb, 1);
  font_boxes[r.key] = cb;
  // activated reports a user's choice and not a selection made by code, so neither show_item nor
  // the late filling of the list applies a font.
  QObject::connect(cb, &QComboBox::activated, cb, guarded(live, [cb, key = std::string(r.key), t = &editor](int) {
                     t->_apply_prop(key, cb->currentText().toStdString(), false);
                   }));
}

// The four flags of the row are matched by position to B, I, U and S, so the row's list must keep
// that order. Each letter is drawn in the style it switches.
void ViewBuilder::toggles(const PropRow& r, const ojson& e) {
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  const char* letters[] = {"B", "I", "U", "S"};
  for (int i = 0; i < 4; ++i) {
    const std::string key = r.flags[std::size_t(i)];
    // Each button keeps its own state and flips it at a click; the element is read here once and
    // not at later clicks.
    auto state = std::make_shared<bool>(flag_key(e, key.c_str()));
    QPushButton* b = button(QString::fromLatin1(letters[i]), TOGGLE_PT, {});
    QFont f = ui_font(TOGGLE_PT, i == 0);
    f.setItalic(i == 1);
    f.setUnderline(i == 2);
    f.setStrikeOut(i == 3);
    b->setFont(f);
    b->setObjectName(QString::fromStdString(key));
    chars_wide(b, TOGGLE_CHARS);
    b->setProperty("look", *state ? "active" : "plain");
    QObject::connect(b, &QPushButton::clicked, b, guarded(live, [b, state, key, t = &editor](bool) {
                       *state = !*state;
                       set_look(b, *state ? "active" : "plain");
                       t->_apply_prop(key, *state, false);
                     }));
    h->addWidget(b);
  }
  h->addStretch(1);
}

void ViewBuilder::favorites(const PropRow& r) {
  // Null when no font row with this key was built before. The preset buttons are still shown then,
  // but a click on one does nothing.
  QComboBox* box = font_boxes.count(r.key) ? font_boxes[r.key] : nullptr;
  QHBoxLayout* head = row();
  head->setContentsMargins(8, 0, 0, 0);
  head->addWidget(label(QString::fromUtf8(r.caption), SMALL_PT));
  head->addStretch(1);
  QPushButton* gear = button(QStringLiteral("⚙"), SMALL_PT, [t = &editor] { t->open_font_preset_settings(); });
  new Tooltip(gear, QStringLiteral("Font Preset Settings…"));
  head->addWidget(gear);

  const bool barcode = r.barcode_presets;
  const QStringList names = barcode ? editor.barcode_font_presets() : editor.font_presets();
  auto* grid = new QGridLayout;
  grid->setContentsMargins(8, 0, 0, 0);
  grid->setSpacing(2);
  v->addLayout(grid);
  constexpr int PER_ROW = 3;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString name = names[i];
    // Selecting the name in the box does not emit activated, so the property has to be applied
    // here as well.
    QPushButton* b = button(preset_caption(name), SMALL_PT, [box, name, key = std::string(r.key), t = &editor] {
      if (!box) return;
      show_item(box, name);
      t->_apply_prop(key, name.toStdString(), false);
    });
    b->setObjectName(QStringLiteral("preset_") + QString::number(i));
    new Tooltip(b, name);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click offers to put the element's present font into this slot, and in any case the
    // way to the preset settings.
    QObject::connect(b, &QWidget::customContextMenuRequested, b,
                     guarded(live, [b, i, barcode, key = std::string(r.key), id = id, t = &editor](const QPoint&) {
                       auto* menu = new QMenu(b);
                       menu->setObjectName(QStringLiteral("preset_menu"));
                       // The menu frees itself when it closes. Its parent is the button, so it
                       // also goes if the view is destroyed first.
                       menu->setAttribute(Qt::WA_DeleteOnClose);
                       // Looked up by id when the menu opens, so the offer names the font the
                       // element has now. If the element is gone or has no font text, the first
                       // entry is left out.
                       const ojson* el = t->session()._get_elem(id);
                       const QString cur = el ? text_key(*el, key.c_str(), QString()) : QString();
                       if (!cur.isEmpty()) {
                         menu->addAction(QStringLiteral("Assign \"%1\" to this slot").arg(cur), menu,
                                         [t, i, barcode, cur] {
                                           // The list is fetched again when the entry is chosen,
                                           // and the slot is checked against it, because the
                                           // presets may have become fewer since the buttons were
                                           // made.
                                           QStringList& list = barcode ? t->barcode_font_presets() : t->font_presets();
                                           if (i >= list.size()) return;
                                           list[i] = cur;
                                           barcode ? _save_bc_font_presets(list) : _save_font_presets(list);
                                           // Rebuilds the view, so the slot's button gets its new
                                           // caption and tooltip.
                                           t->_refresh_props();
                                         });
                         menu->addSeparator();
                       }
                       menu->addAction(QStringLiteral("Font Preset Settings…"), menu,
                                       [t] { t->open_font_preset_settings(); });
                       // popup() returns at once, so the slot ends before a choice is made; the
                       // actions capture all they need by value.
                       menu->popup(QCursor::pos());
                     }));
    // Filled row by row, three across: the fifth preset, index 4, lands in row 1, column 1.
    grid->addWidget(sharing(b), int(i / PER_ROW), int(i % PER_ROW));
  }
}

// A flag that is missing or unreadable shows as an empty box; building the row writes nothing to
// the element.
void ViewBuilder::check(const PropRow& r, const ojson& e) {
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  auto* cb = new QCheckBox(view);
  cb->setObjectName(QString::fromLatin1(r.key));
  cb->setChecked(flag_key(e, r.key));
  h->addWidget(cb);
  h->addStretch(1);
  // toggled, not clicked: an assistive tool's Toggle changes the box without a click. The value is
  // loaded above, before the connection, and nothing in the panel sets the box again.
  QObject::connect(cb, &QCheckBox::toggled, cb,
                   guarded(live, [key = std::string(r.key), t = &editor](bool on) { t->_apply_prop(key, on, false); }));
}

void ViewBuilder::choice3(const PropRow& r, const ojson& e) {
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  // A missing value shows the row's default as chosen, without storing it. A value that matches
  // none of the choices leaves all the buttons plain.
  const QString current = text_key(e, r.key, QString::fromUtf8(r.text_def));
  // Shared by the handlers, since a click has to restyle the other buttons too. The list is
  // complete before the second loop connects them.
  auto buttons = std::make_shared<std::vector<QPushButton*>>();
  for (const Choice& c : r.choices) {
    QPushButton* b = button(QString::fromUtf8(c.caption), SMALL_PT, {});
    if (*r.choice_font) {
      QFont f(QString::fromLatin1(r.choice_font));
      f.setPointSize(SMALL_PT);
      b->setFont(f);
    }
    b->setProperty("look", current == QLatin1String(c.value) ? "active" : "plain");
    buttons->push_back(b);
    h->addWidget(b);
  }
  for (std::size_t i = 0; i < buttons->size(); ++i) {
    QObject::connect((*buttons)[i], &QPushButton::clicked, view,
                     guarded(live, [buttons, i, key = std::string(r.key), value = std::string(r.choices[i].value),
                                    t = &editor](bool) {
                       // The value goes to the editor first, then the looks follow: the clicked
                       // button becomes active and the others plain.
                       t->_apply_prop(key, value, false);
                       for (std::size_t j = 0; j < buttons->size(); ++j)
                         set_look((*buttons)[j], j == i ? "active" : "plain");
                     }));
  }
  h->addStretch(1);
}

// One row for both the colour and the fill. The difference is that a fill may be none: its box has
// one more item, and none is stored as null.
void ViewBuilder::colour(const PropRow& r, const ojson& e, bool fill) {
  QHBoxLayout* h = row();
  h->addWidget(caption(QString::fromUtf8(r.caption)));
  auto* cb = chars_wide(new PaneCombo(view), COLOUR_BOX_CHARS + 3);
  cb->setObjectName(QString::fromLatin1(r.key));
  if (fill) cb->addItem(NO_FILL);
  cb->addItems(colour_choices());
  auto* swatch = chars_wide(label(QString(), CAPTION_PT), SWATCH_CHARS);
  swatch->setObjectName(QString::fromLatin1(r.key) + QStringLiteral("_swatch"));
  h->addWidget(cb);
  h->addWidget(swatch);
  h->addStretch(1);

  const std::string key = r.key;
  // The element's colour now: the fill may be none; a colour that is absent or empty is black.
  auto current = [t = &editor, id = id, key, fill]() -> std::optional<QString> {
    const ojson* el = t->session()._get_elem(id);
    if (!el) return std::nullopt;
    if (!fill) return elem_color_text(*el).toUpper();
    const QString f = text_key(*el, key.c_str(), QString());
    return f.isEmpty() ? std::nullopt : std::optional<QString>(f.toUpper());
  };
  const QString panel_bg = tm.bg_panel();
  // A missing colour shows as no fill, a known gray by its name and anything else as custom. The
  // swatch takes the panel's background when there is no colour or the text does not parse, so it
  // looks empty instead of showing a wrong colour.
  auto show = [cb, swatch, panel_bg, fill](const std::optional<QString>& c) {
    const QString name = !c ? NO_FILL : GRAY_BY_HEX(*c).isEmpty() ? CUSTOM_COLOUR : GRAY_BY_HEX(*c);
    show_item(cb, fill || c ? name : CUSTOM_COLOUR);
    swatch->setStyleSheet(swatch_sheet(c && parse_hex_color(*c) ? *c : panel_bg));
  };
  show(current());
  QObject::connect(cb, &QComboBox::activated, cb,
                   guarded(live, [p = &panel, t = &editor, cb, current, show, key, fill, id = id](int) {
                     const QString choice = cb->currentText();
                     std::optional<QString> next;
                     if (choice == CUSTOM_COLOUR) {
                       const std::optional<QString> now = current();
                       // The colour dialog opens at the present colour; an element without a fill
                       // starts at white. Text that does not parse is not handed on, and the
                       // dialog then gets no starting colour.
                       const QString preset =
                           now.value_or(fill ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"));
                       const std::optional<QColor> picked = p->choose_color(
                           fill ? QStringLiteral("Pick Fill Color") : QStringLiteral("Pick Color"),
                           parse_hex_color(preset) ? std::optional<QColor>(QColor(preset)) : std::nullopt);
                       // The box already stands on the custom item when this runs, so a cancelled
                       // dialog must put the old choice back. Nothing is stored in that case.
                       if (!picked || !picked->isValid()) return show(now);
                       // HexRgb drops any transparency and gives the form #RRGGBB, here in
                       // capitals as elsewhere in this row.
                       next = picked->name(QColor::HexRgb).toUpper();
                     } else if (choice != NO_FILL) {
                       next = GRAY_BY_NAME(choice).toUpper();
                     }
                     show(next);
                     // An empty choice is written as JSON null and the key stays in the record.
                     // text_key reads null as empty text, so the next look at the element finds no
                     // fill again.
                     t->session().set_property(id, key, next ? ojson(next->toStdString()) : ojson(nullptr));
                     t->after_edit();
                   }));
}

// Entry, slider and preset angles all end in the same apply function. The slider is returned so
// that the caller decides whether refreshes may find it; the entry is remembered by the panel in
// both views.
QSlider* ViewBuilder::rotation(const QString& heading_text, std::int64_t start, std::function<void(std::int64_t)> apply) {
  heading(heading_text);
  QHBoxLayout* h = row();
  h->addWidget(label(QStringLiteral("Angle"), CAPTION_PT, false, "muted"));
  h->addStretch(1);
  auto* en = static_cast<CommitEntry*>(entry(ANGLE_ENTRY_CHARS, QString::number(start)));
  en->setObjectName(QStringLiteral("rotation_entry"));
  h->addWidget(en);
  h->addWidget(label(QStringLiteral("°"), CAPTION_PT));
  auto* s = new PaneSlider(Qt::Horizontal, view);
  s->setObjectName(QStringLiteral("rotation_slider"));
  s->setRange(0, ROTATION_MAX);
  s->setValue(to_slider(start));
  s->setFocusPolicy(Qt::ClickFocus);
  v->addWidget(s);
  panel.rotation_entry_ = en;

  auto busy = std::make_shared<bool>(false);
  // Held once and shared, because three kinds of handler call it and each outlives this method.
  auto apply_fn = std::make_shared<std::function<void(std::int64_t)>>(std::move(apply));
  // Typing applies at each keystroke that reads as a number, its whole part; the slider follows.
  QObject::connect(en, &QLineEdit::textEdited, en, guarded(live, [s, busy, apply_fn](const QString& text) {
    const std::optional<double> n = parse_decimal(text);
    if (!n) return;
    const std::int64_t a = whole(*n);
    *busy = true;
    // With the flag down, the slider's handler would rewrite the entry under the user's cursor and
    // apply the angle a second time.
    s->setValue(to_slider(a));
    *busy = false;
    (*apply_fn)(a);
  }));
  // setText does not emit textEdited, so writing the angle into the entry does not start the
  // handler above.
  QObject::connect(s, &QSlider::valueChanged, s, guarded(live, [en, busy, apply_fn](int value) {
                     if (*busy) return;
                     en->setText(QString::number(value));
                     (*apply_fn)(value);
                   }));
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  v->addLayout(grid);
  const std::vector<int>& detents = ROTATION_DETENTS();
  for (std::size_t i = 0; i < detents.size(); ++i) {
    const int a = detents[i];
    // Slider and entry are set quietly and the angle is applied once, also when the slider already
    // stands on it and would emit nothing.
    QPushButton* b = button(QStringLiteral("%1°").arg(a), SMALL_PT, [s, en, busy, apply_fn, a] {
      *busy = true;
      s->setValue(a);
      *busy = false;
      en->setText(QString::number(a));
      (*apply_fn)(a);
    });
    // Four to a row: index 5 goes to row 1, column 1.
    grid->addWidget(sharing(b), int(i) / DETENTS_PER_ROW, int(i) % DETENTS_PER_ROW);
  }
  return s;
}

// Nothing here depends on an id, so both kinds of view can use the block; the editor decides which
// elements move.
void ViewBuilder::align_block() {
  heading(QStringLiteral("Align to label:"));
  for (const auto& line : ALIGN_BUTTONS) {
    QHBoxLayout* h = row();
    for (const AlignButton& a : line)
      h->addWidget(sharing(button(QString::fromUtf8(a.caption), SMALL_PT,
                                  [t = &editor, d = QString::fromLatin1(a.direction)] { t->_align_to_label(d); })),
                   1);
  }
}

void ViewBuilder::style_copy_paste(const ojson&) {
  QHBoxLayout* h = row();
  // Created without a command, because its handler also has to enable the paste button, which does
  // not exist yet.
  QPushButton* copy = button(QStringLiteral("🖌 Copy Style"), CAPTION_PT, {});
  QPushButton* paste =
      button(QStringLiteral("📋 Paste Style"), CAPTION_PT, [t = &editor] { t->run(DesignerCommand::PasteTextStyle); });
  // Sets state, cursor and look together, so a disabled button also looks disabled.
  auto enable_paste = [paste](bool on) {
    paste->setEnabled(on);
    paste->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    set_look(paste, on ? "active" : "off");
  };
  // The copied style is held by the editor and survives a change of view, so paste can be ready in
  // a view where nothing was copied.
  enable_paste(editor.has_text_style());
  QObject::connect(copy, &QPushButton::clicked, copy, guarded(live, [enable_paste, id = id, t = &editor](bool) {
                     if (const ojson* el = t->session()._get_elem(id)) t->_copy_text_style(*el);
                     enable_paste(true);
                   }));
  h->addWidget(copy, 1);
  h->addWidget(paste, 1);
}

void ViewBuilder::image_file(const ojson& e) {
  QHBoxLayout* h = row();
  h->addWidget(caption(QStringLiteral("File:")));
  QLineEdit* en = entry(FILE_ENTRY_CHARS, text_key(e, "file_path", QString()));
  en->setObjectName(QStringLiteral("file_path"));
  en->setFont(ui_font(SMALL_PT));
  h->addWidget(en);
  h->addWidget(button(QStringLiteral("…"), CAPTION_PT, [en, id = id, t = &editor] {
    // Without an open_file function the path is empty, which is treated like a cancelled dialog.
    const QString path =
        t->dialogs().open_file
            ? t->dialogs().open_file(QStringLiteral("Open Image File"),
                                     {QStringLiteral("Image files (*.png *.jpg *.jpeg *.bmp *.gif *.tiff "
                                                     "*.tif *.webp *.ico)"),
                                      QStringLiteral("All files (*)")})
            : QString();
    if (path.isEmpty()) return;
    // The picture is opened before anything is changed. If that fails, the user sees the reason
    // and the element keeps its old file.
    const PictureSize picture = picture_natural_size(path);
    if (!picture.size.isValid()) {
      t->dialogs().error(QStringLiteral("Image Error"), QStringLiteral("Could not open image:\n") + picture.error);
      return;
    }
    // Pushed ahead of the change, and not before the file was found readable, so a cancelled or
    // failed choice adds nothing to the history.
    t->_push_history();
    t->session().set_property(id, "file_path", path.toStdString());
    en->setText(path);
    t->after_edit();
  }));
  h->addStretch(1);
}

// A line of text about the barcode's state. The closure made here is kept by the panel, so
// refresh_check_line can renew the line without rebuilding the view.
void ViewBuilder::check_line(const ojson& e) {
  QLabel* l = label(QString(), SMALL_PT);
  l->setObjectName(QStringLiteral("check_line"));
  l->setWordWrap(true);
  // A fixed width with word wrap makes a long message grow downwards and not widen the pane.
  l->setFixedWidth(CHECK_LINE_WRAP_PX);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  v->addWidget(l);
  const bool upca = elem_type(e) == "upca";
  panel.rows_[upca ? QStringLiteral("upc_warn_var") : QStringLiteral("bc_warn_var")] = l;
  // The closure lives in the panel and not in the label, so it watches the label and does nothing
  // once that is destroyed.
  QPointer<QLabel> target(l);
  panel.check_refresh_ = [target, id = id, t = &editor] {
    const ojson* el = t->session()._get_elem(id);
    if (!target || !el) return;
    // Element and resolution are read at each run, so a change of the label's dpi shows at the
    // next refresh.
    const CheckLine c = barcode_check_line(*el, t->session()._label_dpi);
    target->setText(c.text);
    target->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(c.color));
  };
  // The label was created empty; this first run fills it.
  panel.check_refresh_();
}

// Deletes through the editor's command and not by id, so the same button serves one element or
// several; the caption tells which.
void ViewBuilder::delete_button(const QString& caption_text) {
  QPushButton* b = button(
      caption_text, CAPTION_PT, [t = &editor] { t->run(DesignerCommand::Delete); }, true);
  b->setProperty("look", "danger");
  v->addWidget(b);
}

// The panel.

PropertiesPanel::PropertiesPanel(DesignerEditor& editor) : editor_(editor) {
  setObjectName(QStringLiteral("_prop_inner_frame"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(editor.theme().bg_panel()));
  setPalette(pal);
  setAutoFillBackground(true);
  layout_ = new QVBoxLayout(this);
  // Keeps a short view at the top of the pane instead of spreading it over the height.
  layout_->setAlignment(Qt::AlignTop);
  layout_->setContentsMargins(4, 4, 6, 4);
  // A function member, so another way of choosing can be put in its place. Both kinds of view call
  // it, and an empty result means that no colour was chosen.
  choose_color = [this](const QString& title, const std::optional<QColor>& initial) -> std::optional<QColor> {
    // The dialog returns an invalid colour when it is cancelled, which is turned into an empty
    // result.
    const QColor c = QColorDialog::getColor(initial.value_or(QColor()), editor_.frame(), title);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
  };
}

// The flag goes down first: hiding the view can take the focus from an entry, and the commit this
// sets off must find the view retired. The pointers and rows are dropped afterwards, so refreshes
// that arrive between two views find nothing to write to.
void PropertiesPanel::clear() {
  *live_ = false;
  if (view_) {
    view_->hide();
    // Deleted later and not at once, because clear() may run inside a handler of one of these
    // widgets, which has to live until that handler returns.
    view_->deleteLater();
  }
  view_ = nullptr;
  elem_id_.clear();
  check_refresh_ = nullptr;
  rotation_entry_ = nullptr;
  rows_.clear();
  content_var_ = nullptr;
}

// Leaves an empty view with a vertical layout, which callers get back by casting w->layout().
// After adding their rows they must call end_view.
QWidget* PropertiesPanel::begin_view(const char* name) {
  clear();
  // The panel's own background and the pane around it follow TM like the views built into them.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(editor_.theme().bg_panel()));
  setPalette(pal);
  editor_.colour_properties_pane();
  // A new flag and not the old one set back to true, which would bring the retired view's handlers
  // to life again.
  live_ = std::make_shared<bool>(true);
  view_ = new QWidget(this);
  // The view sheet's background rule selects this name.
  view_->setObjectName(QStringLiteral("prop_view"));
  // The rows' font; a choice list that takes it from here is never given another, which would make
  // it build its list popup at once.
  view_->setFont(ui_font(CAPTION_PT));
  view_->setProperty("view", QString::fromLatin1(name));
  view_->setStyleSheet(view_sheet(editor_.theme()));
  auto* v = new QVBoxLayout(view_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(3);
  return view_;
}

// Resets the nearest scroll area above the panel; without one it does nothing.
void PropertiesPanel::to_top() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area->verticalScrollBar()->setValue(0);
}

void PropertiesPanel::end_view() {
  // Reached after the rows are built, so the pane's layout takes in a finished view.
  layout_->addWidget(view_);
  view_->show();  // a child added to a pane already on screen stays hidden until shown
}

// Has nothing to edit, so it is made without a ViewBuilder. elem_id_ stays empty, and the next
// element shown therefore starts at the top.
void PropertiesPanel::show_no_selection() {
  QWidget* w = begin_view("none");
  to_top();
  auto* l = new QLabel(NO_SELECTION_TEXT, w);
  l->setObjectName(QStringLiteral("no_selection_text"));
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignCenter);
  l->setFont(ui_font(TITLE_PT));
  l->setProperty("tone", QStringLiteral("muted"));
  static_cast<QVBoxLayout*>(w->layout())->addWidget(l);
  end_view();
}

void PropertiesPanel::show_element(const ojson& elem) {
  const ojson e = elem;  // the record may move while the rows are built
  // Saved here because begin_view clears elem_id_, and the comparison below needs the old one.
  const QString previous = elem_id_;
  QWidget* w = begin_view("element");
  elem_id_ = elem_id(e);
  // Another element's view starts at its top; the same element's rebuilt view stays where it was.
  if (elem_id_ != previous) to_top();
  ViewBuilder b{*this,
                editor_,
                editor_.theme(),
                w,
                static_cast<QVBoxLayout*>(w->layout()),
                live_,
                elem_id_,
                RowContext{editor_.session()._label_w, editor_.session()._label_h, &e},
                QFontMetrics(ui_font(CAPTION_PT)).horizontalAdvance(QLatin1Char('0')),
                {}};
  // The element's type selects the rows. They are built in list order, which is also their order
  // on screen.
  for (const PropRow& r : property_view_rows(elem_type(e))) b.build(r, e);
  end_view();
}

// Edits a whole selection. The handlers keep copies of the ids and not the pointers, since records
// may move or go while the view stands. No row is registered for refreshes, so color, angle and
// scale show starting values and not those of the elements.
void PropertiesPanel::show_several(const std::vector<const ojson*>& elems) {
  std::vector<QString> ids;
  for (const ojson* e : elems) ids.push_back(elem_id(*e));
  QWidget* w = begin_view("several");
  to_top();
  ViewBuilder b{*this,
                editor_,
                editor_.theme(),
                w,
                static_cast<QVBoxLayout*>(w->layout()),
                live_,
                QString(),
                RowContext{},
                QFontMetrics(ui_font(CAPTION_PT)).horizontalAdvance(QLatin1Char('0')),
                {}};
  QLabel* title = b.label(QStringLiteral("%1 items selected").arg(ids.size()), TITLE_PT, true, "accent");
  title->setObjectName(QStringLiteral("multi_select_title"));
  b.v->addWidget(title);
  b.separator();

  b.heading(QStringLiteral("Set color:"));
  QHBoxLayout* h = b.row();
  auto* cb = b.chars_wide(new PaneCombo(w), COLOUR_BOX_CHARS + 3);
  cb->setObjectName(QStringLiteral("color"));
  cb->addItems(colour_choices());
  // A fixed starting choice; nothing is written until the user picks an item, and picking Black
  // itself counts as a choice.
  show_item(cb, QStringLiteral("Black"));
  QLabel* swatch = b.chars_wide(b.label(QString(), CAPTION_PT), SWATCH_CHARS);
  swatch->setObjectName(QStringLiteral("color_swatch"));
  swatch->setStyleSheet(swatch_sheet(QStringLiteral("#000000")));
  h->addWidget(cb);
  h->addWidget(swatch);
  h->addStretch(1);
  QObject::connect(cb, &QComboBox::activated, cb, guarded(live_, [this, cb, swatch, ids](int) {
    QString colour;
    if (cb->currentText() == CUSTOM_COLOUR) {
      const std::optional<QColor> picked = choose_color(QStringLiteral("Pick Color"), std::nullopt);
      // A cancelled dialog leaves the elements and the swatch as they were.
      if (!picked || !picked->isValid()) return;
      colour = picked->name(QColor::HexRgb).toUpper();
    } else {
      colour = GRAY_BY_NAME(cb->currentText()).toUpper();
      // A name without a known gray falls back to black, so the elements do not get an empty
      // colour.
      if (colour.isEmpty()) colour = QStringLiteral("#000000");
    }
    swatch->setStyleSheet(swatch_sheet(colour));
    // One call for the whole selection, with the history handed along, followed by a single
    // refresh.
    set_on_elements(editor_.session(), editor_.history(), ids, "color", colour.toStdString());
    editor_.after_edit();
  }));
  b.separator();

  // Starts at 0 whatever the elements' angles are. The first change gives all of them the same
  // angle; it is not added to the angles they have.
  b.rotation(QStringLiteral("Set rotation:"), 0, [this, ids](std::int64_t a) {
    set_on_elements(editor_.session(), editor_.history(), ids, "rotation", a);
    editor_.after_edit();
  });
  b.separator();

  b.heading(QStringLiteral("Scale all:"));
  h = b.row();
  QLineEdit* pct = b.entry(SCALE_ENTRY_CHARS, QStringLiteral("100"));
  pct->setObjectName(QStringLiteral("scale_all"));
  h->addWidget(pct);
  h->addWidget(b.label(QStringLiteral("%"), CAPTION_PT));
  QPushButton* apply = b.button(QStringLiteral("Apply"), CAPTION_PT, [this, pct, ids] {
    // The entry's text is passed on unread. When scale_all reports false, the refresh is skipped.
    if (!scale_all(editor_.session(), editor_.history(), ids, pct->text())) return;
    editor_.after_edit();
  });
  apply->setProperty("look", "apply");
  h->addWidget(apply);
  h->addStretch(1);
  b.separator();
  b.align_block();
  b.separator();
  b.delete_button(QStringLiteral("🗑 Delete %1 Elements").arg(ids.size()));
  end_view();
}

namespace {
// Keys are tried against the rows of the view on show, so those that the element's type has no row
// for are passed over. Rotation is absent because its row holds a slider and is handled apart.
const char* const REFRESHED_NUMBER_KEYS[] = {"x",         "y",    "font_size", "width", "height",
                                             "bar_height", "bar_width", "size", "length", "thickness",
                                             "rows",      "cols", "corner_radius"};

// Writes nothing when the row is missing, its widget is gone, or the element has no number under
// the key; the old text then stays. Signals are blocked, so showing a number is not taken for an
// edit of it.
void show_number(std::map<QString, QPointer<QWidget>>& rows, const char* key, const ojson& elem) {
  auto it = rows.find(QString::fromLatin1(key));
  if (it == rows.end() || !it->second) return;
  auto v = elem.find(key);
  if (v == elem.end() || !v->is_number()) return;
  if (auto* entry = qobject_cast<QLineEdit*>(it->second.data())) {
    const QSignalBlocker quiet(entry);
    entry->setText(panel_number(v->get<double>()));
  }
}
}  // namespace

// Brings the view into line with an element changed elsewhere, without rebuilding it. The numbers
// are just shown; an angle that differs from the slider's is also passed to the editor.
void PropertiesPanel::update_from_elem(const ojson& elem) {
  for (const char* key : REFRESHED_NUMBER_KEYS) show_number(rows_, key, elem);
  auto it = rows_.find(QStringLiteral("rotation"));
  if (it == rows_.end() || !it->second) return;
  auto* slider = qobject_cast<QSlider*>(it->second.data());
  if (!slider) return;
  const std::int64_t a = std::int64_t(std::trunc(geometry_num(elem, "rotation", 0)));
  // Compares whole degrees: an element at 90.5 with the slider at 90 counts as unchanged, and the
  // method ends here.
  if (a == slider->value()) return;
  {
    // Blocked so that the slider's handler does not apply the angle as well; the call at the end
    // does it once.
    const QSignalBlocker quiet(slider);
    slider->setValue(to_slider(a));
  }
  if (rotation_entry_) rotation_entry_->setText(QString::number(a));
  editor_._apply_prop("rotation", a, true);
}

// A smaller refresh for when just the position has changed; the other rows are not touched.
void PropertiesPanel::show_position(const ojson& elem) {
  show_number(rows_, "x", elem);
  show_number(rows_, "y", elem);
}

// Shows the angle and applies nothing, unlike update_from_elem. Use it where the element already
// holds the new value.
void PropertiesPanel::show_rotation(const ojson& elem) {
  auto it = rows_.find(QStringLiteral("rotation"));
  if (it == rows_.end() || !it->second) return;
  if (auto* slider = qobject_cast<QSlider*>(it->second.data())) {
    const std::int64_t a = std::int64_t(std::trunc(geometry_num(elem, "rotation", 0)));
    const QSignalBlocker quiet(slider);
    slider->setValue(to_slider(a));
    if (rotation_entry_) rotation_entry_->setText(QString::number(a));
  }
}

// Null both for a key the view has no row for and for a widget already destroyed, so callers need
// a single test.
QWidget* PropertiesPanel::row(const QString& key) const {
  const auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second.data();
}

// Does nothing in views without a barcode line, since clear() empties the function and check_line
// is what sets it.
void PropertiesPanel::refresh_check_line() {
  if (check_refresh_) check_refresh_();
}

}  // namespace tavorin
