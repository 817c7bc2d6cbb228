/*
 * Shows a modal picker that narrows a list of stickers by text, brand chips and tag chips,
 * previews the selected image and passes the choice with a quantity to a callback. Each filter
 * change runs refresh_list, which rebuilds visible_ and the list widget together, and selected()
 * maps the current row back to visible_. Preview requests share one restartable timer, so quick
 * changes lead to one decode. Add, a double-click and the preset buttons meet in confirm_with, and
 * closing goes through finish, which saves the layout first.
 */
#include "library/ui/add_sticker_to_kit_dialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/accessible_name.h"
#include "core/settings.h"
#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/widget_kit.h"
#include "core/ui/wrap_frame.h"
#include "library/tag_list.h"
#include "printing/lanczos_resample.h"
#include "printing/ui/qty_widget.h"

namespace tavorin {

namespace {

constexpr int SASH_WIDTH_PX = 12;
constexpr int PREVIEW_MARGIN_PX = 8;
// Lower bounds for the preview box. A pane smaller than the margin would otherwise give a zero or
// negative size to scale into.
constexpr int PREVIEW_MIN_W = 50;
constexpr int PREVIEW_MIN_H = 40;
constexpr int MIN_QUANTITY = 1;
const QString CHIP_ON = QStringLiteral("#A83060");
const QString CHIP_OFF = QStringLiteral("#757575");

// Distinct values of one column over every sticker, in plain character order.
QStringList distinct_sorted(const std::vector<KitStickerChoice>& stickers, bool brands) {
  QSet<QString> seen;
  for (const auto& s : stickers)
    for (const QString& v : split_tag_list(brands ? s.brands : s.tags)) seen.insert(v);
  // A QSet has no dependable order, so the values are sorted after the duplicates are gone. The
  // comparison is case-sensitive: "Zebra" comes before "apple".
  QStringList out(seen.begin(), seen.end());
  std::sort(out.begin(), out.end());
  return out;
}

// With no chip switched on, every sticker passes, including one whose text is empty.
bool has_all(const QString& text, const QSet<QString>& wanted) { return wanted.isEmpty() || tag_list_has_all(text, wanted); }

// Accepts ASCII digits only, so a sign, a space, a decimal point or digits of another script are
// refused, as is empty text.
bool all_digits(const QString& s) {
  if (s.isEmpty()) return false;
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace

QRect parse_geometry_text(const QString& text) {
  static const QRegularExpression re(QStringLiteral(R"(^\s*(\d+)x(\d+)(?:([+-]-?\d+)([+-]-?\d+))?\s*$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return {};
  QRect r(0, 0, m.captured(1).toInt(), m.captured(2).toInt());
  // The two offsets are optional as a pair, so group 4 is captured only when both are present.
  // "540x640" stays at 0,0, while "540x640+100+50" moves to 100,50.
  if (m.lastCapturedIndex() >= 4) r.moveTo(m.captured(3).toInt(), m.captured(4).toInt());
  return r;
}

AddStickerToKitDialog::AddStickerToKitDialog(QWidget* parent, Setup setup) : QDialog(parent), setup_(std::move(setup)) {
  setWindowTitle(QStringLiteral("Add Sticker to Kit"));
  setModal(true);
  setSizeGripEnabled(true);
  setMinimumSize(MIN_W, MIN_H);
  setObjectName(QStringLiteral("add_kit_dialog"));
  // The selector names this dialog's object name, so the background is not applied to child
  // dialogs such as message boxes.
  setStyleSheet(QStringLiteral("QDialog#add_kit_dialog{background:%1;}QLabel{color:%2;}").arg(TM().bg(), TM().fg()));
  // A working copy: a right-click on a preset button edits presets_, while setup_.presets keeps
  // the values that the bonus actions go back to.
  presets_ = setup_.presets;
  // Both lists must be filled before build_upper runs, since it leaves out a chip section whose
  // list is empty.
  all_brands_ = distinct_sorted(setup_.stickers, true);
  all_tags_ = distinct_sorted(setup_.stickers, false);

  const QString geo = load_setting(QStringLiteral("add_kit_dialog_geo")).value_or(QString::fromLatin1(DEFAULT_GEOMETRY));
  QRect r = parse_geometry_text(geo);
  // Covers unreadable text and also a zero width or height, which QRect counts as empty.
  if (r.isEmpty()) r = parse_geometry_text(QString::fromLatin1(DEFAULT_GEOMETRY));
  resize(r.size());
  // Text without a sign holds no position, as in DEFAULT_GEOMETRY; the window is then not moved
  // and its placement is left to Qt.
  if (geo.contains(QLatin1Char('+')) || geo.contains(QLatin1Char('-'))) move(r.topLeft());

  auto* v = new QVBoxLayout(this);
  split_ = new QSplitter(Qt::Vertical, this);
  split_->setHandleWidth(SASH_WIDTH_PX);
  split_->setStyleSheet(QStringLiteral("QSplitter::handle{background:%1;}").arg(TM().border()));
  split_->setChildrenCollapsible(false);
  split_->addWidget(build_upper(split_));
  preview_ = new QLabel(QStringLiteral("No preview"), split_);
  preview_->setObjectName(QStringLiteral("add_kit_preview"));
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFont(ui_font(9));
  preview_->setMinimumHeight(LOWER_MIN_PX);
  preview_->setMinimumWidth(1);
  // The label ignores its size hint, so a large pixmap cannot push the splitter or the window
  // wider. Otherwise showing an image could resize the label, and each resize asks for a new
  // preview.
  preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  preview_->installEventFilter(this);
  split_->addWidget(preview_);
  // Extra window height goes to the upper pane with the list; the preview keeps its height until
  // the sash is dragged.
  split_->setStretchFactor(0, 1);
  split_->setStretchFactor(1, 0);
  // A provisional split until restore_sash runs. At a height of 640 the upper pane asks for 480
  // and the preview for 160.
  split_->setSizes({std::max(UPPER_MIN_PX, height() - LOWER_START_PX), LOWER_START_PX});
  v->addWidget(split_, 1);

  // The quantity area.
  auto* qrow = new QHBoxLayout;
  auto* ql = new QLabel(QStringLiteral("Quantity:"), this);
  ql->setFont(ui_font(10));
  qrow->addWidget(ql);
  qty_ = new QLineEdit(QStringLiteral("1"), this);
  qty_->setObjectName(QStringLiteral("add_kit_quantity"));
  name_by_label(ql, qty_);
  qty_->setFont(ui_font(11));
  qty_->setFixedWidth(QFontMetrics(qty_->font()).averageCharWidth() * 5 + 12);
  qrow->addWidget(qty_);
  auto* add = new QPushButton(QStringLiteral("➕ Add"), this);
  add->setObjectName(QStringLiteral("add_kit_confirm"));
  add->setFont(ui_font(9, true));
  add->setFlat(true);
  add->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:3px 8px;}")
                         .arg(TM().safe(), TM().fg_inv()));
  qrow->addWidget(add);
  auto* hint = new QLabel(QStringLiteral("← pick qty then Add, or click a preset to add & close"), this);
  hint->setFont(ui_font(8));
  hint->setStyleSheet(QStringLiteral("color:#888;"));
  qrow->addWidget(hint);
  qrow->addStretch(1);
  v->addLayout(qrow);
  preset_row_ = new WrapFrame(this, 4, 2);
  v->addWidget(preset_row_);
  build_presets();
  connect(add, &QPushButton::clicked, this, [this] { confirm_with(qty_->text().trimmed()); });
  connect(qty_, &QLineEdit::returnPressed, this, [this] { confirm_with(qty_->text().trimmed()); });

  auto* sep = new QFrame(this);
  sep->setFrameShape(QFrame::HLine);
  v->addWidget(sep);
  auto* brow = new QHBoxLayout;
  brow->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("❌  Cancel"), this);
  cancel->setObjectName(QStringLiteral("add_kit_cancel"));
  cancel->setFont(ui_font(10, true));
  cancel->setFixedWidth(QFontMetrics(cancel->font()).averageCharWidth() * 12 + 16);
  cancel->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:4px;}")
                            .arg(TM().danger(), TM().fg_inv()));
  brow->addWidget(cancel);
  v->addLayout(brow);
  auto* sep2 = new QFrame(this);
  sep2->setFrameShape(QFrame::HLine);
  v->addWidget(sep2);
  connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });

  // Starting a running timer begins its wait again, so a burst of selection changes or resize
  // events ends in a single update_preview.
  preview_timer_.setSingleShot(true);
  connect(&preview_timer_, &QTimer::timeout, this, &AddStickerToKitDialog::update_preview);
  // Comes after the widgets and the timer connection are in place, because it fills list_ and
  // starts the preview timer.
  refresh_list();
  search_->setFocus();
  // The splitter has its real height only once the dialog has been laid out, and restore_sash
  // limits the stored position by that height.
  QTimer::singleShot(SASH_RESTORE_MS, this, &AddStickerToKitDialog::restore_sash);
}

QWidget* AddStickerToKitDialog::build_upper(QWidget* parent) {
  auto* upper = new QWidget(parent);
  upper->setMinimumHeight(UPPER_MIN_PX);
  auto* v = new QVBoxLayout(upper);
  v->setContentsMargins(6, 6, 6, 6);
  auto* srow = new QHBoxLayout;
  auto* sl = new QLabel(QStringLiteral("Search:"), upper);
  sl->setFont(ui_font(10));
  srow->addWidget(sl);
  search_ = new QLineEdit(upper);
  search_->setObjectName(QStringLiteral("add_kit_search"));
  name_by_label(sl, search_);
  search_->setFont(ui_font(11));
  srow->addWidget(search_, 1);
  auto* sx = new QPushButton(QStringLiteral("✕"), upper);
  sx->setFlat(true);
  sx->setFixedWidth(QFontMetrics(sx->font()).averageCharWidth() * 2 + 18);
  srow->addWidget(sx);
  v->addLayout(srow);
  connect(search_, &QLineEdit::textChanged, this, &AddStickerToKitDialog::refresh_list);
  connect(sx, &QPushButton::clicked, this, [this] {
    // Clearing non-empty text emits textChanged, which refreshes the list, so no explicit call is
    // needed.
    search_->clear();
    search_->setFocus();
  });
  // Without any brand there is no section and brand_chips_ stays null; the tag section below works
  // the same way.
  if (!all_brands_.isEmpty())
    v->addWidget(build_chip_section(upper, QStringLiteral("Filter by brand:"), all_brands_, active_brands_, brand_chips_,
                                    brand_clear_, true));
  if (!all_tags_.isEmpty())
    v->addWidget(build_chip_section(upper, QStringLiteral("Filter by tag:"), all_tags_, active_tags_, tag_chips_,
                                    tag_clear_, false));
  auto* cap = new QLabel(QStringLiteral("Select sticker:"), upper);
  cap->setFont(ui_font(10));
  v->addWidget(cap);
  list_ = new QListWidget(upper);
  list_->setObjectName(QStringLiteral("add_kit_list"));
  list_->setFont(ui_font(11));
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(list_, 1);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { preview_timer_.start(PREVIEW_SELECT_MS); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { confirm_with(qty_->text().trimmed()); });
  return upper;
}

QWidget* AddStickerToKitDialog::build_chip_section(QWidget* parent, const QString& caption, const QStringList& values,
                                                   QSet<QString>& active, WrapFrame*& frame, QPushButton*& clear_btn,
                                                   bool brands) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  auto* l = new QLabel(caption, box);
  l->setFont(ui_font(8, true));
  head->addWidget(l);
  // clear_btn and frame are references to the dialog's members. Setting them here is what lets
  // later redraws find this section's widgets.
  clear_btn = new QPushButton(QStringLiteral("✕ clear"), box);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(7);
  arial.setBold(true);
  clear_btn->setFont(arial);
  clear_btn->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:1px 4px;}")
                               .arg(TM().danger(), TM().fg_inv()));
  clear_btn->hide();
  head->addWidget(clear_btn);
  head->addStretch(1);
  v->addLayout(head);
  frame = new WrapFrame(box);
  v->addWidget(frame);
  // The click handler outlives this call, so it keeps the address of the member set. The set must
  // live as long as the dialog, which both active_brands_ and active_tags_ do.
  QSet<QString>* set = &active;
  connect(clear_btn, &QPushButton::clicked, this, [this, set, brands] {
    set->clear();
    if (brands) redraw_chips(brand_chips_, brand_clear_, all_brands_, active_brands_, true);
    else redraw_chips(tag_chips_, tag_clear_, all_tags_, active_tags_, false);
    refresh_list();
  });
  redraw_chips(frame, clear_btn, values, active, brands);
  return box;
}

void AddStickerToKitDialog::redraw_chips(WrapFrame* frame, QPushButton* clear_btn, const QStringList& values,
                                         const QSet<QString>& active, bool brands) {
  // A section that was never built has no frame to fill.
  if (!frame) return;
  // The chip just clicked is among these widgets and its handler may still be running, so deletion
  // waits for the event loop.
  for (QWidget* w : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->deleteLater();
  for (const QString& value : values) {
    // The handler holds its own copy of the value, because the loop variable is gone by the time
    // of a click.
    auto* pill = _pill_btn(frame, value, [this, value, brands] { brands ? toggle_brand(value) : toggle_tag(value); },
                           active.contains(value), CHIP_ON, CHIP_OFF, TM().fg_inv(), TM().fg_inv(), 9, false, 11, 4);
    pill->setProperty("chip_value", value);
  }
  frame->_layout();
  if (clear_btn) clear_btn->setVisible(!active.isEmpty());
}

void AddStickerToKitDialog::toggle_brand(const QString& brand) {
  toggle_active_value(active_brands_, brand);
  redraw_chips(brand_chips_, brand_clear_, all_brands_, active_brands_, true);
  refresh_list();
}

void AddStickerToKitDialog::toggle_tag(const QString& tag) {
  toggle_active_value(active_tags_, tag);
  redraw_chips(tag_chips_, tag_clear_, all_tags_, active_tags_, false);
  refresh_list();
}

void AddStickerToKitDialog::refresh_list() {
  const QString query = search_ ? search_->text().toLower() : QString();
  // visible_ and list_ run in parallel: row n of the widget is visible_[n]. Both are emptied here
  // and filled in the same loop, and any sorting or insertion in one alone would make selected()
  // return the wrong sticker.
  visible_.clear();
  list_->clear();
  for (const auto& s : setup_.stickers) {
    // Chips combine with "and": a sticker must carry every active brand and every active tag.
    if (!has_all(s.brands, active_brands_) || !has_all(s.tags, active_tags_)) continue;
    // Either match is enough. The name is lower-cased like the query, so "cat" finds "Black Cat";
    // the barcode text is compared as the index holds it.
    if (!query.isEmpty() && !s.name.toLower().contains(query) &&
        !setup_.barcode_index.value(s.id).contains(query))
      continue;
    visible_.push_back(s);
    list_->addItem(QStringLiteral("  ") + s.name);
  }
  if (!visible_.empty()) {
    // Selecting the first match lets the user add it without touching the list.
    list_->setCurrentRow(0);
    // The selection change has normally started the timer already; this start replaces that wait
    // with the refresh delay.
    preview_timer_.start(PREVIEW_REFRESH_MS);
  }
}

const KitStickerChoice* AddStickerToKitDialog::selected() const {
  const int row = list_->currentRow();
  // A row can be current without being selected, for instance after a Ctrl-click, so the selection
  // is tested too. The pointer returned below leads into visible_ and is valid only until the next
  // refresh_list.
  if (row < 0 || row >= int(visible_.size()) || list_->selectedItems().isEmpty()) return nullptr;
  return &visible_[std::size_t(row)];
}

void AddStickerToKitDialog::update_preview() {
  const auto show_text = [this](const QString& text, const QString& bg) {
    preview_->setPixmap(QPixmap());
    preview_->setText(text);
    preview_->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;}").arg(bg, TM().fg_muted()));
  };
  const KitStickerChoice* s = selected();
  if (!s) return show_text(QStringLiteral("No preview"), TM().bg_alt());
  if (s->image_path.isEmpty() || !QFileInfo::exists(s->image_path))
    return show_text(QStringLiteral("⚠  Image file missing"), TM().lock_bg());
  // The plain decoder only: documents are not converted for this quick look.
  QImageReader reader(s->image_path);
  const QImage img = reader.read();
  if (img.isNull()) return show_text(QStringLiteral("Cannot load preview"), TM().bg_alt());
  const int bw = std::max(preview_->width() - PREVIEW_MARGIN_PX, PREVIEW_MIN_W);
  const int bh = std::max(preview_->height() - PREVIEW_MARGIN_PX, PREVIEW_MIN_H);
  // The 1.0 keeps small images at their own size. An 800x800 image in a 400x160 box gets min(1,
  // 0.5, 0.2) = 0.2 and is shown at 160x160.
  const double scale = std::min({1.0, double(bw) / img.width(), double(bh) / img.height()});
  // A very flat image could round down to nothing: 4000x2 at scale 0.1 has a height of 0.2, which
  // is raised to 1.
  const int w = std::max(1, int(img.width() * scale)), h = std::max(1, int(img.height() * scale));
  const QImage shown = (w == img.width() && h == img.height()) ? img : lanczos_resize(img, w, h);
  preview_->setText(QString());
  preview_->setStyleSheet(QStringLiteral("QLabel{background:%1;}").arg(TM().bg_alt()));
  preview_->setPixmap(QPixmap::fromImage(shown));
}

void AddStickerToKitDialog::build_presets() {
  for (QWidget* w : preset_row_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->deleteLater();
  // The old buttons are about to be deleted, so their pointers must not stay in this list.
  preset_btns_.clear();
  for (std::size_t i = 0; i < presets_.size(); ++i) {
    const int value = presets_[i];
    // Captures the index rather than the value, so a press uses the number as last edited. The
    // handlers rely on presets_ keeping its length while the buttons exist.
    auto* b = _make_preset_btn(preset_row_, QStringLiteral("×%1").arg(value), [this, i] { press_preset(presets_[i]); },
                               [this, i](QMouseEvent*) {
                                 _ask_btn_value(this, QStringLiteral("Set Button Value"), presets_[i], [this, i](int nv) {
                                   presets_[i] = nv;
                                   if (i < preset_btns_.size()) preset_btns_[i]->_redraw(preset_btns_[i]->fill(), QStringLiteral("×%1").arg(nv));
                                 });
                               });
    preset_btns_.push_back(b);
  }
  if (setup_.show_bonus) {
    auto* box = new QWidget(preset_row_);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    CanvasButton::Look look;
    // The colours and the caption are chosen from bonus_on_ while the button is built, which is
    // why a toggle rebuilds the row.
    look.bg_normal = bonus_on_ ? QStringLiteral("#E65100") : QStringLiteral("#757575");
    look.bg_hover = bonus_on_ ? QStringLiteral("#F4511E") : QStringLiteral("#9E9E9E");
    look.bg_press = bonus_on_ ? QStringLiteral("#BF360C") : QStringLiteral("#616161");
    look.font = QFont(QStringLiteral("Arial"));
    look.font.setPointSize(24);
    look.font.setBold(true);
    look.padx = 15;
    look.pady = 5;
    look.radius = 5;
    auto* bonus = new CanvasButton(box, QStringLiteral("+%1").arg(bonus_amount_), [this] { toggle_bonus(); },
                                   [this](QMouseEvent*) {
                                     _ask_btn_value(this, QStringLiteral("Set Bonus Value"), bonus_amount_,
                                                    [this](int nv) { set_bonus_amount(nv); });
                                   },
                                   look);
    bonus->setObjectName(QStringLiteral("add_kit_bonus"));
    v->addWidget(bonus);
    auto* cap = new QLabel(bonus_on_ ? QStringLiteral("BONUS  ON ✓") : QStringLiteral("BONUS  OFF"), box);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(7);
    f.setBold(true);
    cap->setFont(f);
    cap->setStyleSheet(QStringLiteral("color:%1;").arg(bonus_on_ ? TM().warn() : TM().fg_muted()));
    v->addWidget(cap, 0, Qt::AlignHCenter);
  }
  preset_row_->_layout();
}

void AddStickerToKitDialog::toggle_bonus() {
  bonus_on_ = !bonus_on_;
  // Goes back to the presets given in setup_, so values edited by right-click in this dialog are
  // dropped.
  presets_ = setup_.presets;
  // The clicked bonus button is one of the widgets build_presets replaces, so the rebuild waits
  // until its handler has returned.
  QTimer::singleShot(0, this, &AddStickerToKitDialog::build_presets);
}

void AddStickerToKitDialog::set_bonus_amount(int amount) {
  bonus_amount_ = amount;
  // A new amount resets the presets in the same way, and leaves the bonus on or off as it was.
  presets_ = setup_.presets;
  QTimer::singleShot(0, this, &AddStickerToKitDialog::build_presets);
}

void AddStickerToKitDialog::press_preset(int value) {
  // The sum is made in 64 bits so that two large ints cannot overflow. Preset 10 with a bonus of 5
  // switched on gives "15", which then passes the same checks as typed text.
  confirm_with(QString::number(std::int64_t(value) + (bonus_on_ ? bonus_amount_ : 0)));
}

void AddStickerToKitDialog::confirm_with(const QString& quantity_text) {
  const KitStickerChoice* s = selected();
  if (!s) {
    setup_.dialogs.warning(QStringLiteral("No Selection"), QStringLiteral("Please select a sticker."));
    return;
  }
  // Digits too many for 64 bits convert to 0 and so are refused along with "0". Leading zeros
  // pass, and the callback receives the text as entered.
  if (!all_digits(quantity_text) || quantity_text.toLongLong() < MIN_QUANTITY) {
    setup_.dialogs.warning(QStringLiteral("Invalid Quantity"), QStringLiteral("Please enter a valid quantity."));
    return;
  }
  // Copied because the pointer leads into visible_, which would be rebuilt if the callback caused
  // a refresh.
  const KitStickerChoice chosen = *s;
  // The callback runs before the dialog closes, so whatever it opens appears while this window is
  // still there.
  if (setup_.confirm) setup_.confirm(chosen, quantity_text);
  finish(true);
}

QString AddStickerToKitDialog::geometry_text() const {
  const QRect g = geometry();
  return QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
}

void AddStickerToKitDialog::finish(bool accepted) {
  // Later calls do nothing, so the settings are saved and the dialog closed only once.
  if (finished_) return;
  finished_ = true;
  try {
    save_setting(QStringLiteral("add_kit_dialog_geo"), geometry_text());
    // The first size is the upper pane's height, which restore_sash reads back as the sash
    // position.
    save_setting(QStringLiteral("add_kit_sash_pos"), std::int64_t(split_->sizes().value(0)));
  } catch (const std::exception&) {
    // Losing the window's place is no reason to lose the item.
  }
  // The base class is named explicitly: the overridden reject() would call finish again, return at
  // the finished_ test and leave the dialog open.
  accepted ? QDialog::accept() : QDialog::reject();
}

void AddStickerToKitDialog::restore_sash() {
  const int total = split_->height();
  const auto stored = load_setting(QStringLiteral("add_kit_sash_pos"));
  bool ok = false;
  int y = stored ? stored->trimmed().toInt(&ok) : 0;
  // ok is false both when nothing is stored and when the text is no number. A splitter 560 high
  // then starts with the sash at 380.
  if (!ok) y = std::max(total - SASH_FROM_BOTTOM_PX, UPPER_MIN_PX);
  // The lower pane keeps its 80 px below the sash's own width.
  y = std::max(UPPER_MIN_PX, std::min(y, total - LOWER_MIN_PX - split_->handleWidth()));
  // With a height of 560 and a 12 px handle, a stored 500 is cut to 560 - 80 - 12 = 468, leaving
  // 80 for the preview. In a splitter too short for both, the upper minimum wins and the lower
  // size stops at 0.
  split_->setSizes({y, std::max(0, total - y - split_->handleWidth())});
}

void AddStickerToKitDialog::reject() { finish(false); }

bool AddStickerToKitDialog::eventFilter(QObject* o, QEvent* e) {
  // The image is scaled to the label, so a new size needs a new scaling. The event is still passed
  // on, and the label handles its resize as usual.
  if (o == preview_ && e->type() == QEvent::Resize) preview_timer_.start(PREVIEW_REFRESH_MS);
  return QDialog::eventFilter(o, e);
}

}  // namespace tavorin
