/*
 * Builds the hand-drawn buttons, help icons, tooltips and collapsible section headers used in the
 * app's forms. Buttons measure their text once, fix their size and afterwards only change the
 * colours that paintEvent() reads. Tooltips are parentless windows that delete themselves on
 * close, opened on enter and closed on leave. A collapsible section is made in two steps: the
 * label is built first, then the returned function is given the content widget and hands back a
 * setter for the collapsed state. Background colours travel through widget palettes, which is how
 * a help icon finds the colour around it.
 */
#include "core/ui/widget_kit.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/widget_kit_geometry.h"

namespace tavorin {

namespace {
constexpr int TIP_FONT_PT = 9;
constexpr int HELP_WRAP_PX = 280;
constexpr int ARROW_FONT_PT = 8;
constexpr int SUMMARY_FONT_PT = 8;
constexpr int ARROW_GAP_PX = 3;
constexpr int HELP_GAP_PX = 5;
constexpr int SUMMARY_PADX = 10;
constexpr double HELP_OUTLINE_PX = 2.0 / 3.0;  // 2 px at the three-times size of the original drawing
const QString ARROW_COLLAPSED = QStringLiteral("\u25B6");
const QString ARROW_EXPANDED = QStringLiteral("\u25BC");

QFont button_font(int size, bool bold) { return ui_font(size, bold); }

void draw_centred_text(QPainter& p, const QRect& r, const QString& text, const QString& fg) {
  // Callers paint their shape with Qt::NoPen, so without a pen set here the text would not appear.
  p.setPen(QColor(fg));
  p.drawText(r, Qt::AlignCenter, text);
}

// An empty colour string leaves that role as it was.
void set_colours(QWidget* w, const QString& bg, const QString& fg) {
  QPalette pal = w->palette();
  if (!bg.isEmpty()) pal.setColor(w->backgroundRole(), QColor(bg));
  if (!fg.isEmpty()) pal.setColor(w->foregroundRole(), QColor(fg));
  w->setPalette(pal);
  // A plain child widget does not paint its palette background unless auto-fill is on.
  if (!bg.isEmpty()) w->setAutoFillBackground(true);
}
}  // namespace

// Reads the parent's palette, which is where set_colours() stores a background. Without a parent
// or a valid colour it falls back to the theme background.
QString parent_background(const QWidget* w) {
  const QWidget* p = w ? w->parentWidget() : nullptr;
  if (!p) return TM().bg();
  const QColor c = p->palette().color(p->backgroundRole());
  return c.isValid() ? c.name() : TM().bg();
}

TipWindow::Look TipWindow::help_look() {
  return {QStringLiteral("#333333"), QStringLiteral("#FFFBE6"), 10, 6, HELP_WRAP_PX};
}

TipWindow::TipWindow(const QString& text, const Look& look)
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Closing destroys the tip, so whoever keeps a pointer to it must be able to notice that.
  setAttribute(Qt::WA_DeleteOnClose);
  // Keeps the keyboard focus in the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(ui_font(TIP_FONT_PT));
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The two colours fill %1 and %2 in one call, then the numbers fill %3 and %4 in turn. CSS takes
  // the vertical padding first, hence pady before padx.
  setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; padding: %3px %4px; }")
                    .arg(look.fg, look.bg)
                    .arg(look.pady)
                    .arg(look.padx));
  if (look.wrap_px > 0) {
    setWordWrap(true);
    // Measures the text as a single line. Only a longer text gets the fixed width: wrap width plus
    // padding on both sides plus the two 1 px borders, so a wrap of 280 with a padx of 10 gives
    // 280 + 20 + 2 = 302 px.
    const int natural = QFontMetrics(font()).horizontalAdvance(text);
    if (natural > look.wrap_px) setFixedWidth(look.wrap_px + 2 * look.padx + 2);
  }
  // Must come last, because the height depends on the font, the padding and the wrap width set
  // above.
  adjustSize();
}

void TipWindow::show_near(const QPoint& global_pos) {
  move(global_pos + QPoint(TIP_OFFSET_PX, TIP_OFFSET_PX));
  show();
}

RoundButton::RoundButton(QWidget* parent, const QString& text, std::function<void()> command, const QString& bg,
                         const QString& fg, int font_size, bool bold, int padx, int pady,
                         std::optional<int> width_chars)
    : QWidget(parent), _bg(bg), text_(text), fg_(fg), fill_(bg), command_(std::move(command)) {
  install_drawn_button_access();
  setFont(button_font(font_size, bold));
  const QFontMetrics fm(font());
  int text_w = fm.horizontalAdvance(text);
  // width_chars is a minimum counted in widths of the digit 0. With a 7 px digit, 10 characters
  // ask for 70 px: a 50 px text is widened to 70, a 90 px text stays at 90.
  if (width_chars) text_w = std::max(text_w, *width_chars * fm.horizontalAdvance(QLatin1Char('0')));
  const QSize size = rnd_btn_size(text_w, fm.lineSpacing(), padx, pady);
  radius_ = rnd_btn_radius(size.height());
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  // A click does not take the keyboard focus away from the field being edited.
  setFocusPolicy(Qt::NoFocus);
}

// Changes only fill_, the colour painted now. _bg stays the resting colour, so hover and press
// shades are always worked out from it and never build up on each other.
void RoundButton::_redraw(const QString& fill) {
  fill_ = fill;
  update();
}

void RoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(fill_));
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  draw_centred_text(p, rect(), text_, fg_);
}

void RoundButton::enterEvent(QEnterEvent*) { _redraw(_shade(_bg, HOVER_SHADE)); }
void RoundButton::leaveEvent(QEvent*) { _redraw(_bg); }

// The command runs on the press, not on the release. The pressed shade is requested first, but
// update() only schedules the repaint, so a command that blocks the event loop also delays it.
void RoundButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  _redraw(_shade(_bg, PRESS_SHADE));
  QPointer<RoundButton> self(this);
  if (command_) command_();
  if (!self) return;
}

void RoundButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) _redraw(_shade(_bg, HOVER_SHADE));
}

// Missing colours are taken from the theme at the time of the call and stored as plain values, so
// a later theme change does not reach an existing button.
RoundButton* _rnd_btn(QWidget* parent, const QString& text, std::function<void()> command,
                      std::optional<QString> bg, std::optional<QString> fg, int font_size, bool bold, int padx,
                      int pady, std::optional<int> width) {
  return new RoundButton(parent, text, std::move(command), bg.value_or(TM().slate()), fg.value_or(TM().fg_inv()),
                         font_size, bold, padx, pady, width);
}

PillButton::PillButton(QWidget* parent, const QString& text, std::function<void()> command, bool active,
                       const Colours& colours, int font_size, bool bold, int padx, int pady)
    : QWidget(parent), text_(text), command_(std::move(command)), active_(active), colours_(colours) {
  install_drawn_button_access();
  setFont(button_font(font_size, bold));
  const QFontMetrics fm(font());
  setFixedSize(rnd_btn_size(fm.horizontalAdvance(text), fm.lineSpacing(), padx, pady));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  _draw_state();
}

// Sets the resting colours for the current state; the constructor and leaveEvent() both rely on
// it.
void PillButton::_draw_state() {
  if (active_) draw(colours_.active_bg, colours_.active_fg);
  else draw(colours_.inactive_bg, colours_.inactive_fg);
}

void PillButton::draw(const QString& fill, const QString& fg) {
  fill_ = fill;
  text_colour_ = fg;
  update();
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(fill_));
  const int r = pill_btn_radius(height());
  p.drawRoundedRect(QRectF(rect()), r, r);
  draw_centred_text(p, rect(), text_, text_colour_);
}

// An active pill looks the same under the pointer. An inactive one takes its hover colours from
// the theme at that moment, not from colours_.
void PillButton::enterEvent(QEnterEvent*) {
  if (active_) draw(colours_.active_bg, colours_.active_fg);
  else draw(TM().border(), TM().fg());
}

void PillButton::leaveEvent(QEvent*) { _draw_state(); }

void PillButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) accessible_press();
}

// The left mouse press comes through here as well, so both ways of pressing run the same command.
void PillButton::accessible_press() {
  if (command_) command_();
}

// Runs the command without touching the fill, as there is no pointer release to bring the colour
// back.
void RoundButton::accessible_press() {
  if (command_) command_();
}

PillButton* _pill_btn(QWidget* parent, const QString& text, std::function<void()> command, bool active,
                      std::optional<QString> active_bg, std::optional<QString> inactive_bg,
                      std::optional<QString> active_fg, std::optional<QString> inactive_fg, int font_size,
                      bool bold, int padx, int pady) {
  // Filled by position: both backgrounds first, then both text colours.
  const PillButton::Colours c{active_bg.value_or(TM().accent()), inactive_bg.value_or(TM().bg_alt()),
                              active_fg.value_or(TM().fg_inv()), inactive_fg.value_or(TM().fg())};
  return new PillButton(parent, text, std::move(command), active, c, font_size, bold, padx, pady);
}

HelpIcon::HelpIcon(QWidget* parent, const QString& tip, int size) : QWidget(parent), tip_(tip), size_(size) {
  setFixedSize(size, size);
  setCursor(Qt::WhatsThisCursor);
}

// Worked out at each paint, so the disc follows a change of the parent's background.
QString HelpIcon::disc_colour() const { return _shade(parent_background(this), HELP_DISC_SHADE); }

void HelpIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, HELP_OUTLINE_PX));
  p.setBrush(QColor(disc_colour()));
  // Qt centres a stroke on its path, so half the outline would be cut off at the widget's edge.
  // The 2/3 px pen needs an inset of 1/3 px: a size of 16 gives an ellipse about 15.33 px across.
  const double inset = HELP_OUTLINE_PX / 2;
  p.drawEllipse(QRectF(inset, inset, size_ - 2 * inset, size_ - 2 * inset));
  // The mark shrinks with the icon, from size 16 to a font size of 10. The lower bound of 1
  // matters for sizes of 6 and below, because a font size must be positive.
  p.setFont(ui_font(std::max(1, size_ - 6), true));
  p.setPen(Qt::black);
  p.drawText(QRect(0, 1, size_, size_), Qt::AlignCenter, QStringLiteral("?"));
}

void HelpIcon::enterEvent(QEnterEvent* e) {
  if (tip_win_) return;
  tip_win_ = new TipWindow(tip_, TipWindow::help_look());
  tip_win_->show_near(e->globalPosition().toPoint());
}

void HelpIcon::leaveEvent(QEvent*) {
  if (tip_win_) tip_win_->close();
}

// The press is taken here so it never reaches a section header that would toggle.
void HelpIcon::mousePressEvent(QMouseEvent* e) { e->accept(); }

HelpIcon* _help_icon(QWidget* parent, const QString& tip, int size) { return new HelpIcon(parent, tip, size); }

namespace {
// Event filter that gives a tooltip to a widget without subclassing it. It is a child of that
// widget and is destroyed with it.
class AttachedTooltip : public QObject {
 public:
  AttachedTooltip(QWidget* w, const QString& text) : QObject(w), text_(text) {
    setObjectName(QStringLiteral("tv_attached_tooltip"));
    w->installEventFilter(this);
  }
  TipWindow* window() const { return win_; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Enter && !win_) {
      // Uses the help colours with a wrap width of 0, which leaves the text unwrapped.
      win_ = new TipWindow(text_, {TipWindow::help_look().fg, TipWindow::help_look().bg, 10, 6, 0});
      win_->show_near(QCursor::pos());
    } else if (e->type() == QEvent::Leave && win_) {
      win_->close();
    }
    // The event is only watched; the widget still handles its own enter and leave.
    return false;
  }

 private:
  QString text_;
  QPointer<TipWindow> win_;
};
}  // namespace

// Ignores a null widget. A second call for the same widget adds another tip beside the first
// instead of replacing its text.
void _attach_tooltip(QWidget* widget, const QString& text) {
  if (widget) new AttachedTooltip(widget, text);
}

// Null when the widget has no attached tooltip or its tip is not open; the widget itself must not
// be null.
TipWindow* attached_tooltip_window(QWidget* widget) {
  for (QObject* o : widget->children()) {
    // The class has no Q_OBJECT macro, so qobject_cast cannot be used here.
    if (auto* t = dynamic_cast<AttachedTooltip*>(o)) return t->window();
  }
  return nullptr;
}

namespace {
// One header row with its remembered state. It is a child of the grid's parent widget, so the grid
// must already be set on a widget.
class CollapsibleSection : public QObject {
 public:
  CollapsibleSection(QGridLayout* grid, const QString& text, int row, const QString& key, PadY pady,
                     std::function<QString()> value_fn, const QString& help_text)
      : QObject(grid->parentWidget()), key_(key), value_fn_(std::move(value_fn)) {
    QWidget* parent = grid->parentWidget();
    // Only a stored "1" starts the section collapsed; a missing setting or any other value means
    // expanded.
    collapsed_ = load_setting(key).value_or(QString()) == QLatin1String("1");
    header_ = new QFrame(parent);
    header_->setObjectName(QStringLiteral("tv_section_header"));
    // The help icon in this header reads this palette colour for its disc.
    set_colours(header_, TM().bg(), QString());
    header_->setCursor(Qt::PointingHandCursor);
    auto* lay = new QHBoxLayout(header_);
    // The row padding lies inside the header, so a click on it toggles too.
    lay->setContentsMargins(0, pady.top, 0, pady.bottom);
    lay->setSpacing(0);
    arrow_ = new QLabel(header_);
    arrow_->setFont(ui_font(ARROW_FONT_PT, true));
    set_colours(arrow_, QString(), TM().accent());
    lay->addWidget(arrow_);
    lay->addSpacing(ARROW_GAP_PX);
    title_ = new QLabel(text, header_);
    title_->setObjectName(QStringLiteral("tv_section_title"));
    title_->setTextFormat(Qt::PlainText);
    lay->addWidget(title_);
    if (!help_text.isEmpty()) {
      lay->addSpacing(HELP_GAP_PX);
      lay->addWidget(_help_icon(header_, help_text));
    }
    grid->addWidget(header_, row, 0, Qt::AlignLeft | Qt::AlignTop);
    summary_ = new QLabel(parent);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(ui_font(SUMMARY_FONT_PT));
    set_colours(summary_, TM().bg(), TM().fg_muted());
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    summary_->setContentsMargins(SUMMARY_PADX, pady.top, SUMMARY_PADX, pady.bottom);
    grid->addWidget(summary_, row, 1);
    summary_->hide();
    // Only the arrow can show the restored state yet; the content is not known until wire().
    show_arrow();
  }

  // Until this is called the header does not react to clicks, because the event filters are
  // installed here.
  SetStateFn wire(QWidget* content) {
    content_ = content;
    for (QWidget* w : {static_cast<QWidget*>(header_), static_cast<QWidget*>(arrow_), static_cast<QWidget*>(title_)})
      w->installEventFilter(this);
    // Applies the restored state directly instead of through toggle(), which would flip it and
    // save it again.
    if (collapsed_) {
      if (content_) content_->hide();
      update_summary();
    }
    // The caller may keep the returned setter longer than the section exists; it then does
    // nothing.
    QPointer<CollapsibleSection> self(this);
    return [self](bool collapse) {
      if (self) self->set_state(collapse);
    };
  }

  void set_state(bool collapse) {
    // A missing value function and a blank value both count as having no value.
    const bool has_value = value_fn_ && !value_fn_().trimmed().isEmpty();
    if (collapsible_should_toggle(collapsed_, collapse, has_value)) toggle();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      toggle();
      // Swallows the press. Passed on from the arrow or title to the header, it would toggle a
      // second time and undo the first.
      return true;
    }
    return false;
  }

 private:
  // The one place where the state changes after construction, for clicks and for set_state()
  // alike, so the setting is saved each time.
  void toggle() {
    collapsed_ = !collapsed_;
    if (content_) content_->setVisible(!collapsed_);
    show_arrow();
    update_summary();
    save_setting(key_, collapsed_ ? QStringLiteral("1") : QStringLiteral("0"));
  }
  void show_arrow() { arrow_->setText(collapsed_ ? ARROW_COLLAPSED : ARROW_EXPANDED); }
  void update_summary() {
    // The value is read when this runs, so a change made while the section is collapsed does not
    // update the summary. An expanded section gives an empty text, which hides the label.
    const QString text = collapsed_ && value_fn_ ? collapsible_summary(value_fn_()) : QString();
    summary_->setText(text);
    summary_->setVisible(!text.isEmpty());
  }

  QString key_;
  std::function<QString()> value_fn_;
  bool collapsed_ = false;
  QFrame* header_ = nullptr;
  QLabel* arrow_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* summary_ = nullptr;
  // The content belongs to the caller and may be deleted before the section.
  QPointer<QWidget> content_;
};
}  // namespace

WireFn _collapsible_label(QGridLayout* grid, const QString& text, int row, const QString& setting_key, PadY pady,
                          std::function<QString()> value_fn, const QString& help_text) {
  auto* section = new CollapsibleSection(grid, text, row, setting_key, pady, std::move(value_fn), help_text);
  QPointer<CollapsibleSection> guard(section);
  return [guard](QWidget* content) -> SetStateFn {
    // If the section is already gone, the caller still gets a setter it can call, one that does
    // nothing.
    if (!guard) return [](bool) {};
    return guard->wire(content);
  };
}

}  // namespace tavorin
