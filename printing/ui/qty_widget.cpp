/*
 * Builds the quantity entry and a strip of drawn preset, bonus and reset buttons whose font is
 * fitted to the row's width. Construction and resizes only start a timer; its timeout runs
 * render(), which picks a font size and has render_at() replace the whole strip. Pressing a preset
 * writes its total into the entry and passes it to on_print, while a right click asks for a new
 * value. The bonus state lives in shared variables, and a registry of weak pointers lets one
 * change redraw the bonus buttons that use the same quantity variable. The buttons are replaced at
 * every render, so code that keeps one across a render must hold it through a QPointer.
 */
#include "printing/ui/qty_widget.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "core/ui/accessible_name.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"

namespace tavorin {

namespace {

constexpr int ENTRY_WIDTH_CHARS = 9;
constexpr int ENTRY_FONT_PT = 19;
// A click gives the line edit focus first and then places the cursor, which clears a selection.
// The delay lets that press finish before the text is selected.
constexpr int SELECT_ALL_DELAY_MS = 10;
constexpr int ROW_GAP_PX = 6;
constexpr int PRESET_SIDE_PX = 2;
constexpr int BONUS_LEFT_PX = 4;
constexpr int NARROW_ROW_FONT = 10;
constexpr int CAPTION_FONT_PT = 7;
// The first index is the bonus switch (0 off, 1 on), the second is the normal, hover or press
// fill.
const QString BONUS_COLOURS[2][3] = {{"#757575", "#9E9E9E", "#616161"}, {"#E65100", "#F4511E", "#BF360C"}};

QFont arial_bold(int size) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(size);
  f.setBold(true);
  return f;
}

QFont caption_font() { return arial_bold(CAPTION_FONT_PT); }

// The wider of the caption's two texts: it changes with the switch without a new render.
int caption_width() {
  const QFontMetrics fm(caption_font());
  return std::max(fm.horizontalAdvance(bonus_caption(true)), fm.horizontalAdvance(bonus_caption(false)));
}

// Padding and radius follow the font size, so a button shrinks as a whole when the row gets
// narrower. Hover and press share one colour here.
CanvasButton::Look preset_look(int size) {
  CanvasButton::Look look;
  look.bg_normal = TM().info();
  look.bg_hover = look.bg_press = TM().info_dark();
  look.font = arial_bold(size);
  look.padx = preset_padx(size);
  look.pady = preset_pady(size);
  look.radius = preset_radius(size);
  return look;
}

// A spin box that takes any text, so the popover's own rule (whole part, clamped) decides.
// It keeps the text as typed: on leaving the box a spin box writes its value back over text it cannot
// read, and the popover must still see that the user typed no number.
class PopoverSpin : public QSpinBox {
 public:
  explicit PopoverSpin(QWidget* parent) : QSpinBox(parent) {
    // textEdited fires for the user's edits but not for text set by the program, so the spin box
    // writing its value back does not replace what was typed.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { typed_ = t; });
  }
  // Accepts every keystroke; the stock validator would refuse letters before popover_value could
  // judge the text.
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
  // Text without a readable number keeps the present value.
  int valueFromText(const QString& text) const override { return popover_value(text).value_or(value()); }
  // What OK reads: the text typed last, or the value shown when nothing was typed.
  QString typed_text() const { return typed_ ? *typed_ : text(); }

 private:
  std::optional<QString> typed_;
};

}  // namespace

CanvasButton::CanvasButton(QWidget* parent, const QString& text, std::function<void()> command,
                           std::function<void(QMouseEvent*)> right_command, const Look& look)
    : QWidget(parent), _bg_normal(look.bg_normal), _cur_text(text), command_(std::move(command)),
      right_command_(std::move(right_command)), look_(look), fill_(look.bg_normal) {
  const QFontMetrics fm(look.font);
  // The size is fixed from the first text: a text 30 px wide with padx 11 gives a button 52 px
  // wide. A later, longer text does not widen it.
  setFixedSize(fm.horizontalAdvance(text) + 2 * look.padx, fm.lineSpacing() + 2 * look.pady);
  setCursor(Qt::PointingHandCursor);
  install_drawn_button_access();
}

void CanvasButton::accessible_press() {
  if (command_) command_();
}

void CanvasButton::_redraw(const QString& fill, const QString& text) {
  fill_ = fill;
  // A null string, the default argument, keeps the text; an empty but non-null one would replace
  // it.
  if (!text.isNull()) _cur_text = text;
  update();
}

void CanvasButton::set_colours(const QString& normal, const QString& hover) {
  _bg_normal = normal;
  look_.bg_normal = normal;
  look_.bg_hover = hover;
  // Under the pointer the hover fill is used at once, as no new enter event will come to apply it.
  _redraw(underMouse() ? hover : normal);
}

void CanvasButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
  p.fillPath(path, QColor(fill_));
  p.setPen(QColor(look_.fg));
  p.setFont(look_.font);
  p.drawText(rect(), Qt::AlignCenter, _cur_text);
}

void CanvasButton::enterEvent(QEnterEvent*) { _redraw(look_.bg_hover); }
void CanvasButton::leaveEvent(QEvent*) { _redraw(look_.bg_normal); }

void CanvasButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (right_command_) right_command_(e);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // The press fill goes first because the command may set colours itself, as the bonus button's
  // does; drawn afterwards, it would cover them.
  _redraw(look_.bg_press);
  if (command_) command_();
}

void CanvasButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) _redraw(look_.bg_hover);
}

CanvasButton* _make_canvas_btn(QWidget* parent, const QString& text, std::function<void()> command,
                               std::function<void(QMouseEvent*)> right_command) {
  CanvasButton::Look look;
  look.bg_normal = TM().info();
  look.bg_hover = look.bg_press = TM().info_dark();
  // Padding and radius stay at the Look defaults; only colours and font are chosen here.
  look.font = ui_font(18, true);
  return new CanvasButton(parent, text, std::move(command), std::move(right_command), look);
}

CanvasButton* _make_preset_btn(QWidget* parent, const QString& text, std::function<void()> command,
                               std::function<void(QMouseEvent*)> right_command) {
  CanvasButton::Look look;
  look.bg_normal = TM().info();
  look.bg_hover = TM().info_dark();
  look.bg_press = QStringLiteral("#0D47A1");
  look.font = arial_bold(24);
  look.padx = 15;
  look.pady = 5;
  look.radius = 5;
  return new CanvasButton(parent, text, std::move(command), std::move(right_command), look);
}

// Runs a modal dialog and returns once it is closed. The callback runs after OK, before this
// function returns, and is skipped on Cancel or when popover_value finds no number in the text.
void _ask_btn_value(QWidget* owner, const QString& title, int current, const std::function<void(int)>& callback) {
  constexpr int LEFT_OF_CENTRE = 110, ABOVE_CENTRE = 55;
  QDialog dlg(owner ? owner->window() : nullptr);
  dlg.setWindowTitle(title);
  auto* v = new QVBoxLayout(&dlg);
  auto* label = new QLabel(title + QStringLiteral("  (1 – 100):"), &dlg);
  label->setTextFormat(Qt::PlainText);
  label->setFont(ui_font(10, true));
  v->addWidget(label);
  auto* spin = new PopoverSpin(&dlg);
  // The range must precede the value: a new spin box allows 0 to 99, so a current value of 100
  // would be cut to 99.
  spin->setRange(BTN_VALUE_MIN, BTN_VALUE_MAX);
  spin->setValue(current);
  spin->setFont(ui_font(13, true));
  spin->setAlignment(Qt::AlignCenter);
  v->addWidget(spin);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("✅  OK"), &dlg);
  auto* cancel = new QPushButton(QStringLiteral("❌  Cancel"), &dlg);
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  v->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  dlg.setFixedSize(dlg.sizeHint());
  if (owner) {
    // A window's geometry is in screen coordinates, as is the dialog's position. With the centre
    // at (500, 400) the dialog is moved to (390, 345).
    const QPoint c = owner->window()->geometry().center();
    dlg.move(c.x() - LEFT_OF_CENTRE, c.y() - ABOVE_CENTRE);
  }
  spin->setFocus();
  spin->selectAll();
  if (dlg.exec() != QDialog::Accepted) return;
  if (auto value = popover_value(spin->typed_text())) callback(*value);
}

QtyWidget::QtyWidget(QWidget* parent, QtyWidgetArgs args) : QFrame(parent), args_(std::move(args)) {
  // Missing bonus variables are replaced by ones this widget owns, so the code below reads both
  // without a null check.
  if (!args_.bonus_qty_var) args_.bonus_qty_var = new NumberVar(1, this);
  if (!args_.bonus_on_var) args_.bonus_on_var = new SwitchVar(false, this);
  if (!args_.ask_value)
    args_.ask_value = [this](const QString& title, int current, std::function<void(int)> cb) {
      _ask_btn_value(this, title, current, cb);
    };
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 4, 6, 4);
  v->setSpacing(ROW_GAP_PX);
  auto* top = new QHBoxLayout;
  entry_ = new QLineEdit(args_.entry_var ? args_.entry_var->get() : QStringLiteral("1"), this);
  entry_->setFont(ui_font(ENTRY_FONT_PT, true));
  name_control(entry_, QStringLiteral("Quantity"));
  entry_->setFixedWidth(QFontMetrics(entry_->font()).averageCharWidth() * ENTRY_WIDTH_CHARS + 8);
  restyle_entry();
  entry_->installEventFilter(this);
  top->addWidget(entry_);
  // Binds entry and variable both ways. The comparison stops the echo of a keystroke: setText
  // would move the cursor to the end even for equal text.
  if (args_.entry_var) {
    connect(entry_, &QLineEdit::textChanged, args_.entry_var, &TextVar::set);
    connect(args_.entry_var, &TextVar::changed, entry_, [this](const QString& t) {
      if (entry_->text() != t) entry_->setText(t);
    });
  }
  if (args_.on_print) {
    auto* print = _rnd_btn(this, QStringLiteral("🖨️  Print Now"), [this] { print_now(); }, TM().safe(), TM().fg_inv(),
                           11, true);
    top->addWidget(print);
  }
  top->addStretch(1);
  v->addLayout(top);
  row_ = new QWidget(this);
  row_->installEventFilter(this);
  row_->setMinimumHeight(1);
  // The row takes the width the form gives it; its buttons never widen it (and so never resize it
  // into another render of its own).
  row_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  v->addWidget(row_);
  // The buttons sit on a strip of their own natural size, not in a layout of the row: a row too narrow
  // for them cuts the strip off at its right end instead of squeezing a button or the bonus caption.
  strip_ = new QWidget(row_);
  auto* h = new QHBoxLayout(strip_);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  // Makes the strip follow its layout's size hint. The resulting resize event is what sets the
  // row's minimum height in eventFilter().
  h->setSizeConstraint(QLayout::SetFixedSize);
  strip_->installEventFilter(this);

  // Single shot and restarted by each resize, so a burst of resizes ends in one render. The first
  // delay gives the form time to lay out the row.
  render_timer_.setSingleShot(true);
  connect(&render_timer_, &QTimer::timeout, this, [this] { render(); });
  render_timer_.start(FIRST_RENDER_MS);
  if (args_.show_bonus_btn)
    connect(args_.show_bonus_btn, &SwitchVar::changed, this, [this](bool on) {
      if (bonus_btn_) bonus_btn_->parentWidget()->setVisible(on);
    });
  // The closure holds a plain pointer to this widget, so the receiver must not run it after the
  // widget is destroyed.
  if (args_.on_render_ready) args_.on_render_ready([this] { render(); });
}

QtyPresets QtyWidget::shown_presets() const {
  return shown_preset_buttons(args_.presets_getter ? args_.presets_getter() : default_qty_presets());
}

void QtyWidget::restyle_entry() {
  entry_->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;}"
                                       "QLineEdit:focus{border:1px solid %4;}")
                            .arg(TM().bg_input(), TM().fg(), TM().border(), TM().accent()));
}

void QtyWidget::restyle() {
  restyle_entry();
  if (row_->width() >= MIN_RENDER_WIDTH) render();
}

bool QtyWidget::eventFilter(QObject* o, QEvent* e) {
  if (o == entry_ && e->type() == QEvent::FocusIn)
    QTimer::singleShot(SELECT_ALL_DELAY_MS, entry_, [this] { entry_->selectAll(); });
  // A render can change the row's height; comparing widths keeps that resize from starting another
  // render.
  if (o == row_ && e->type() == QEvent::Resize && row_->width() != rendered_width_) render_timer_.start(RESIZE_RENDER_MS);
  // The strip is not in a layout of the row, so its height has to be passed on by hand. The
  // minimum stays at least 1 even for an empty strip.
  if (o == strip_ && e->type() == QEvent::Resize) row_->setMinimumHeight(std::max(1, strip_->height()));
  return QFrame::eventFilter(o, e);
}

// Prints the entry's number as it stands. A preset press leaves its total in the entry, so the
// bonus is not applied a second time here.
void QtyWidget::print_now() {
  const WholeNumber n = read_print_quantity(entry_->text());
  if (n.ok() && args_.on_print) args_.on_print(n.value);
  // Text that is no number does nothing; a number too large is told, as the save tells it.
  else if (n.status == WholeNumber::Status::TooLarge && args_.warn)
    args_.warn(INVALID_QUANTITY_TITLE, quantity_problem_text(n.status));
}

void QtyWidget::render() {
  render_timer_.stop();
  const int w = row_->width();
  // The row has no usable width yet, so the render is tried again after RESIZE_RENDER_MS, until it
  // has one.
  if (w < MIN_RENDER_WIDTH) {
    render_timer_.start(RESIZE_RENDER_MS);
    return;
  }
  const QtyPresets presets = shown_presets();
  // A width of 35 takes the fixed font size 10, while 300 is fitted by preset_font_size. The
  // callback measures with the same font that preset_look draws with, so the fit holds on screen.
  const int size = w < 40 ? NARROW_ROW_FONT
                          : preset_font_size(w, presets, args_.bonus_qty_var->get(), caption_width() + BONUS_LEFT_PX,
                                             [](int sz, const QString& label) {
                                               return QFontMetrics(arial_bold(sz)).horizontalAdvance(label);
                                             });
  render_at(size);
}

std::vector<CanvasButton*> QtyWidget::preset_buttons() const {
  std::vector<CanvasButton*> out;
  for (const auto& b : buttons_)
    if (b) out.push_back(b);
  return out;
}

void QtyWidget::render_at(int size) {
  font_size_ = size;
  // Recorded before the rebuild, so that resize events caused by the new strip are compared with
  // the present width.
  rendered_width_ = row_->width();
  auto* h = static_cast<QHBoxLayout*>(strip_->layout());
  for (auto& w : rendered_)
    if (w) {
      h->removeWidget(w);
      w->hide();
      // Deferred because a render may start from a callback of one of these buttons, whose event
      // handler is still running. Hiding it first keeps the old button off the screen until then.
      w->deleteLater();
    }
  rendered_.clear();
  buttons_.clear();
  const QtyPresets presets = shown_presets();
  int pos = 0;
  // Wraps a widget in a holder that carries its margins and appends it at pos. The holder becomes
  // the parent, so deleting the holder at the next render deletes the button too.
  const auto add = [&](QWidget* w, int left) {
    auto* holder = new QWidget(strip_);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(left, 0, PRESET_SIDE_PX, 0);
    hl->addWidget(w, 0, Qt::AlignTop);
    w->setParent(holder);
    h->insertWidget(pos++, holder, 0, Qt::AlignTop);
    rendered_.push_back(holder);
    return holder;
  };
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const std::int64_t value = presets[i];
    const int index = int(i);
    // The right-click command needs the button's own pointer, which exists only after
    // construction. The shared slot is captured now and filled just after, and its QPointer turns
    // null when the button is deleted.
    auto self = std::make_shared<QPointer<CanvasButton>>();
    auto* b = new CanvasButton(strip_, preset_label(value), [this, value] { press_preset(value); },
                               [this, index, self](QMouseEvent*) { change_preset(index, *self); }, preset_look(size));
    *self = b;
    b->setObjectName(QStringLiteral("preset_%1").arg(index));
    add(b, PRESET_SIDE_PX);
    buttons_.push_back(b);
  }
  // The bonus button: always built, so the Show Bonus Button switch can show it later.
  auto* bonus_frame = new QWidget(strip_);
  auto* bv = new QVBoxLayout(bonus_frame);
  bv->setContentsMargins(BONUS_LEFT_PX, 0, 0, 0);
  bv->setSpacing(0);
  const bool on = args_.bonus_on_var->get();
  CanvasButton::Look look = preset_look(size);
  look.bg_normal = BONUS_COLOURS[on][0];
  look.bg_hover = BONUS_COLOURS[on][1];
  look.bg_press = BONUS_COLOURS[on][2];
  auto* bonus = new CanvasButton(
      bonus_frame, bonus_label(args_.bonus_qty_var->get()),
      [this] {
        args_.bonus_on_var->flip();
        // With a registry, the redraw reaches the other buttons on the same quantity variable as
        // well; without one, just this widget's button.
        if (args_.bonus_registry) _update_bonus_btn(*args_.bonus_registry, args_.bonus_qty_var);
        else refresh_bonus();
      },
      [this](QMouseEvent*) {
        args_.ask_value(QStringLiteral("Set Bonus Value"), int(args_.bonus_qty_var->get()), [this](int value) {
          args_.bonus_qty_var->set(value);
          if (args_.bonus_registry) _update_bonus_btn(*args_.bonus_registry, args_.bonus_qty_var);
          else refresh_bonus();
        });
      },
      look);
  bonus->setObjectName(QStringLiteral("bonus"));
  auto* caption = new QLabel(bonus_caption(on), bonus_frame);
  caption->setFont(caption_font());
  caption->setStyleSheet(QStringLiteral("color:%1;").arg(on ? TM().warn() : TM().fg_muted()));
  bv->addWidget(bonus, 0, Qt::AlignHCenter);
  bv->addWidget(caption, 0, Qt::AlignHCenter);
  h->insertWidget(pos++, bonus_frame, 0, Qt::AlignTop);
  rendered_.push_back(bonus_frame);
  bonus_frame->setVisible(!args_.show_bonus_btn || args_.show_bonus_btn->get());
  bonus_btn_ = bonus;
  bonus_caption_ = caption;
  if (args_.bonus_registry) {
    // Buttons of the previous render are deleted only when the event loop gets to it, so they may
    // still be listed here; a later purge drops them.
    std::erase_if(*args_.bonus_registry, [](const BonusButtonEntry& e) { return !e.button; });
    args_.bonus_registry->push_back({bonus_frame, bonus, caption, args_.bonus_qty_var, args_.bonus_on_var});
  }
  if (args_.on_reset) {
    auto* reset = _rnd_btn(strip_, QStringLiteral("↺"), args_.on_reset, QStringLiteral("#C07030"), TM().fg_inv(), 8,
                           true, 3, 1);
    reset->setObjectName(QStringLiteral("reset"));
    _attach_tooltip(reset, QStringLiteral("Reset"));
    add(reset, BONUS_LEFT_PX);
    reset_btn_ = reset;
  }
  // Children added to a visible parent stay hidden until shown. The bonus frame is left out, as
  // its visibility was set above from the switch.
  for (auto& w : rendered_)
    if (w && w != bonus_frame) w->show();
}

void QtyWidget::refresh_bonus() {
  // There is no bonus button before the first render.
  if (!bonus_btn_) return;
  const bool on = args_.bonus_on_var->get();
  bonus_btn_->set_colours(BONUS_COLOURS[on][0], BONUS_COLOURS[on][1]);
  // set_colours has just chosen the hover or normal fill; passing it back changes the text alone.
  bonus_btn_->_redraw(bonus_btn_->fill(), bonus_label(args_.bonus_qty_var->get()));
  if (bonus_caption_) {
    bonus_caption_->setText(bonus_caption(on));
    bonus_caption_->setStyleSheet(QStringLiteral("color:%1;").arg(on ? TM().warn() : TM().fg_muted()));
  }
}

void QtyWidget::press_preset(std::int64_t value) {
  const std::int64_t total = preset_press_total(value, args_.bonus_qty_var->get(), args_.bonus_on_var->get());
  // Setting the entry first also updates the bound entry_var, so on_print finds the form already
  // holding the total.
  entry_->setText(QString::number(total));
  if (args_.on_print) args_.on_print(total);
}

void QtyWidget::change_preset(int index, CanvasButton* button) {
  const QtyPresets presets = shown_presets();
  // The presets are read afresh and may be fewer than when the button was drawn; an index past the
  // end starts the popover at 1.
  const int current = index < int(presets.size()) ? int(presets[std::size_t(index)]) : 1;
  QPointer<CanvasButton> guard(button);
  args_.ask_value(QStringLiteral("Set Button Value"), current, [this, index, guard](int value) {
    // The button may have been replaced while the value was being asked for. The new value is
    // reported either way; only the redraw depends on the button.
    if (guard) guard->_redraw(guard->_bg_normal, preset_label(value));
    if (args_.on_preset_change) args_.on_preset_change(index, value);
  });
}

void _update_bonus_btn(std::vector<BonusButtonEntry>& registry, NumberVar* qty_var) {
  std::erase_if(registry, [](const BonusButtonEntry& e) { return !e.button; });
  for (auto& e : registry) {
    // Matches the variable itself, not its number: a button with another variable is left alone
    // even when both hold the same value.
    if (e.qty != qty_var) continue;
    // An entry without a live switch is drawn as off.
    const bool on = e.on && e.on->get();
    auto* b = qobject_cast<CanvasButton*>(e.button.data());
    if (b) {
      b->set_colours(BONUS_COLOURS[on][0], BONUS_COLOURS[on][1]);
      b->_redraw(b->fill(), bonus_label(e.qty->get()));
    }
    if (auto* cap = qobject_cast<QLabel*>(e.caption.data())) {
      cap->setText(bonus_caption(on));
      cap->setStyleSheet(QStringLiteral("color:%1;").arg(on ? TM().warn() : TM().fg_muted()));
    }
  }
}

QLineEdit* build_qty_widget(QWidget* parent, int row, int col, int colspan, QtyWidgetArgs args,
                            QtyWidget** widget_out) {
  auto* w = new QtyWidget(parent, std::move(args));
  // The parent must not be null. Without a grid layout the widget is still its child but is not
  // placed.
  if (auto* grid = qobject_cast<QGridLayout*>(parent->layout())) grid->addWidget(w, row, col, 1, colspan);
  if (widget_out) *widget_out = w;
  return w->entry();
}


namespace {
constexpr int BONUS_GAP_PX = 4;

// Puts the frame back as the last widget of its row (before a trailing stretch), top-left aligned.
void place_last_in_row(QWidget* frame) {
  QWidget* row = frame->parentWidget();
  QLayout* layout = row ? row->layout() : nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    // Removed first, so the frame does not count itself in the search below. For two widgets and a
    // stretch, after ends at 2 and the frame lands before the stretch; with no widget it stays 0.
    box->removeWidget(frame);
    int after = 0;
    for (int i = 0; i < box->count(); ++i) {
      if (box->itemAt(i)->widget()) after = i + 1;
    }
    frame->setContentsMargins(BONUS_GAP_PX, 0, 0, 0);
    box->insertWidget(after, frame, 0, Qt::AlignLeft | Qt::AlignTop);
  } else if (layout && layout->indexOf(frame) < 0) {
    layout->addWidget(frame);
  }
  frame->show();
  // Done after show(), so the row is laid out with the frame already visible.
  if (auto* wrap = dynamic_cast<WrapFrame*>(row)) wrap->_layout();
}

void take_out_of_row(QWidget* frame) {
  QWidget* row = frame->parentWidget();
  frame->hide();
  // Leaving the layout does not change the parent: the frame stays a child of the row, which is
  // how place_last_in_row finds the same row again.
  if (row && row->layout()) row->layout()->removeWidget(frame);
  if (auto* wrap = dynamic_cast<WrapFrame*>(row)) wrap->_layout();
}
}  // namespace

void show_bonus_buttons(std::vector<BonusButtonEntry>& registry, bool on) {
  // Both pointers are checked because the functions above use the frame without a null test.
  std::erase_if(registry, [](const BonusButtonEntry& e) { return !e.button || !e.frame; });
  for (const BonusButtonEntry& e : registry) {
    if (on) {
      place_last_in_row(e.frame);
    } else {
      take_out_of_row(e.frame);
    }
  }
}

}  // namespace tavorin
