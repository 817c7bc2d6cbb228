/*
 * Runs a modal PIN dialog in which each box keeps one digit and moves the focus on by itself. A
 * digit in the last box, or the Unlock button, leads to check, which joins the boxes and asks the
 * gate; a match accepts the dialog, a miss shows the gate's message and empties a full set of
 * boxes. The flag adjusting_ is shared by the methods that change box text, so their own changes
 * are not handled as typing. A lock-out starts a single-shot timer that rejects the dialog.
 */
#include "core/ui/pin_pad.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/accessible_name.h"
#include "core/theme_manager.h"
#include "core/ui/colour_button.h"
#include "core/ui/fonts.h"

namespace tavorin {

namespace {
const QString TITLE = QStringLiteral("\U0001F510 PIN Required");
const QString HEADING = QStringLiteral("\U0001F510  Enter 4-digit PIN");
const QString UNLOCK = QStringLiteral("\u2705  Unlock");
const QString CANCEL = QStringLiteral("\u274C  Cancel");
const QString ACTION_COLOUR = QStringLiteral("#555");
constexpr int OFFSET_X = 175;
constexpr int OFFSET_Y = 90;
constexpr int SIDE_MARGIN = 24;
constexpr int TOP_MARGIN = 16;
constexpr int BOX_GAP = 6;
constexpr int BOX_CHARS = 3;
constexpr int HEADING_PT = 12, ACTION_PT = 9, BOX_PT = 18, ERROR_PT = 9, UNLOCK_PT = 11, CANCEL_PT = 10;
constexpr int UNLOCK_CHARS = 12, CANCEL_CHARS = 10;
// Masks the digits with a black circle.
constexpr int MASK_CHAR = 0x25CF;

// Narrower than QChar::isDigit, which also accepts the decimal digits of other scripts.
bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QLabel* text_line(QWidget* parent, const QString& text, int pt, bool bold, const QString& colour) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(ui_font(pt, bold));
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
  return l;
}
}  // namespace

// The gate is held by reference and must outlive the pad; the stored value is kept by the pad and
// passed to the gate on each check.
PinPad::PinPad(QWidget* parent, PinGate& gate, QString stored, const QString& action)
    : QDialog(parent), gate_(gate), stored_(std::move(stored)) {
  setWindowTitle(TITLE);
  setModal(true);
  setObjectName(QStringLiteral("tv_pin_pad"));
  setStyleSheet(QStringLiteral("QDialog#tv_pin_pad { background: %1; }").arg(TM().bg()));
  auto* lay = new QVBoxLayout(this);
  lay->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
  lay->setContentsMargins(SIDE_MARGIN, TOP_MARGIN, SIDE_MARGIN, TOP_MARGIN);
  lay->addWidget(text_line(this, HEADING, HEADING_PT, true, TM().fg()));
  action_ = text_line(this, QStringLiteral("Required to: %1").arg(action), ACTION_PT, false, ACTION_COLOUR);
  lay->addWidget(action_);

  auto* row = new QHBoxLayout();
  row->setSpacing(2 * BOX_GAP);
  row->setContentsMargins(BOX_GAP, BOX_GAP, BOX_GAP, BOX_GAP);
  for (int i = 0; i < BOXES; ++i) {
    auto* b = new QLineEdit(this);
    b->setFont(ui_font(BOX_PT, true));
    b->setAlignment(Qt::AlignCenter);
    name_control(b, QStringLiteral("PIN digit %1").arg(i + 1));
    b->setEchoMode(QLineEdit::Password);
    // The style property takes the code point as a number, so 0x25CF is written into the sheet as
    // 9679.
    b->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(MASK_CHAR));
    b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(QLatin1Char('0')) * BOX_CHARS + 8);
    // Lets eventFilter see Backspace before the box does.
    b->installEventFilter(this);
    connect(b, &QLineEdit::textChanged, this, [this, i] { on_box_changed(i); });
    boxes_[size_t(i)] = b;
    row->addWidget(b);
  }
  lay->addLayout(row);

  error_ = text_line(this, QString(), ERROR_PT, true, TM().danger());
  lay->addWidget(error_);

  auto* buttons = new QHBoxLayout();
  unlock_ = colour_button(this, UNLOCK, TM().safe(), UNLOCK_PT, true, UNLOCK_CHARS);
  cancel_ = colour_button(this, CANCEL, TM().danger(), CANCEL_PT, false, CANCEL_CHARS);
  connect(unlock_, &QPushButton::clicked, this, [this] { check(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  buttons->addStretch();
  buttons->addWidget(unlock_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  lay->addLayout(buttons);

  auto_close_.setSingleShot(true);
  auto_close_.setInterval(AUTO_CLOSE_MS);
  connect(&auto_close_, &QTimer::timeout, this, [this] { reject(); });
  // A correct PIN typed while the lock-out message shows still unlocks; then nothing may reject.
  connect(this, &QDialog::finished, this, [this] { auto_close_.stop(); });
  boxes_[0]->setFocus();
}

void PinPad::place_over(const QWidget* main) {
  // For a main window at 100,50 sized 1000 by 700 the pad goes to x = 100 + 500 - 175 = 425 and y
  // = 50 + 350 - 90 = 310.
  const QRect g = main->geometry();
  move(g.x() + g.width() / 2 - OFFSET_X, g.y() + g.height() / 2 - OFFSET_Y);
}

// Keeps the last character if it is a digit from 0 to 9 and drops the rest: "3" followed by 7
// becomes "7", and a pasted "1234" leaves "4". Any other last character empties the box, including
// a digit that was there before, and the focus stays.
void PinPad::on_box_changed(int i) {
  if (adjusting_) return;
  QLineEdit* b = boxes_[size_t(i)];
  const QString text = b->text();
  if (text.isEmpty()) return;
  const QChar last = text.back();
  {
    // clear and setText raise textChanged again; without the flag this method would run inside
    // itself and move the focus or check twice.
    adjusting_ = true;
    if (!is_ascii_digit(last)) {
      b->clear();
    } else if (text.size() > 1) {
      b->setText(QString(last));
    }
    adjusting_ = false;
  }
  if (!is_ascii_digit(last)) return;
  if (i + 1 < BOXES) {
    boxes_[size_t(i + 1)]->setFocus();
  } else {
    check();
  }
}

void PinPad::clear_boxes() {
  adjusting_ = true;
  for (QLineEdit* b : boxes_) b->clear();
  adjusting_ = false;
  boxes_[0]->setFocus();
}

// Also reached with boxes still empty, by Unlock or by a digit typed straight into the last box.
// The gate is asked all the same, with fewer than four digits.
void PinPad::check() {
  QString digits;
  for (QLineEdit* b : boxes_) digits += b->text();
  const PinGate::CheckResult r = gate_.check(digits, stored_);
  if (r.matched) {
    accept();
    return;
  }
  error_->setText(r.error);
  // An incomplete entry keeps its digits, so the user can fill in what is missing under the error
  // text.
  if (digits.size() < BOXES) return;
  clear_boxes();
  // A further miss while the timer runs does not start it again, so the closing is not put off.
  if (r.locked_out && !auto_close_.isActive()) auto_close_.start();
}

// Backspace in an empty box steps back and empties the box before it: with two digits entered and
// the focus in the third box, it clears the second and goes there. A filled box deletes its own
// digit as usual, and the first box has none before it, so the loop starts at 1.
bool PinPad::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
    for (int i = 1; i < BOXES; ++i) {
      if (watched != boxes_[size_t(i)] || !boxes_[size_t(i)]->text().isEmpty()) continue;
      QLineEdit* prev = boxes_[size_t(i - 1)];
      prev->setFocus();
      adjusting_ = true;
      prev->clear();
      adjusting_ = false;
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tavorin
