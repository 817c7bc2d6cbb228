/*
 * Shows one block per printer in a scrolling column, with a usage bar, two entries and the Save
 * and Reset Count buttons. _refresh_supply_tracking empties the column and builds it anew from the
 * rows it is given, so text typed but not saved is lost. Clicks pass the printer's name, and for
 * Save the raw entry texts, to the actions given at construction; the panel itself neither checks
 * nor stores them.
 */
#include "printing/ui/supply_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "printing/ui/stats_widgets.h"
#include "printing/ui/supply_usage_bar.h"

namespace tavorin {

namespace {
constexpr int ENTRY_CHARS = 7;
constexpr int BLOCK_SPACING = 4;
}  // namespace

SupplyPanel::SupplyPanel(const StatsPalette& palette, Actions actions, QWidget* parent)
    : QScrollArea(parent), palette_(palette), actions_(std::move(actions)), content_(new QWidget) {
  setObjectName(QStringLiteral("supply_panel"));
  setWidgetResizable(true);  // the blocks follow the panel's width
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  content_->setObjectName(QStringLiteral("supply_content"));
  auto* v = new QVBoxLayout(content_);
  v->setContentsMargins(6, 4, 6, 4);
  v->setSpacing(BLOCK_SPACING);
  // The scroll area owns content_ from here on. The widget and its layout stay for the panel's
  // lifetime; only the blocks inside are replaced.
  setWidget(content_);
  setStyleSheet(QStringLiteral("QScrollArea, QWidget#supply_content { background: %1; }"
                               "QScrollBar:vertical { background: %2; width: 14px; border: 0; }"
                               "QScrollBar::handle:vertical { background: %3; min-height: 20px; }"
                               "QScrollBar::handle:vertical:hover { background: %4; }"
                               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                    .arg(palette.bg.name(), palette.bg_alt.name(), palette.scrollbar.name(), palette.fg_muted.name()));
}

// Empties the column but leaves its layout for the next fill. The closing stretch has no widget,
// so only its item is deleted. Old blocks are hidden at once because they live on until the event
// loop deletes them and would otherwise still be painted.
void SupplyPanel::clear() {
  QLayout* v = content_->layout();
  while (QLayoutItem* item = v->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Later, since the widget may be the button whose click is being handled.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

void SupplyPanel::_refresh_supply_tracking(const std::vector<SupplyRow>& supply_rows) {
  clear();
  auto* v = static_cast<QVBoxLayout*>(content_->layout());
  if (supply_rows.empty()) {
    v->addWidget(stats_label(QStringLiteral("No printers used yet."), palette_.fg_muted, palette_.ui(9)));
  }
  for (const SupplyRow& row : supply_rows) {
    _build_supply_row(row);
    auto* sep = new QFrame;
    sep->setFixedHeight(1);
    sep->setStyleSheet(QStringLiteral("background: %1; border: 0;").arg(palette_.separator.name()));
    v->addWidget(sep);
  }
  // Takes the spare height, so a few blocks stay at the top instead of spreading out.
  v->addStretch(1);
}

void SupplyPanel::_build_supply_row(const SupplyRow& row) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("supply_block"));
  block->setProperty("printer_name", row.printer_name);
  block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // many printers scroll, never squeeze
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 2, 0, 2);
  v->setSpacing(3);
  v->addWidget(stats_label(row.printer_name, palette_.fg, palette_.ui(9, true)));
  auto* bar = new SupplyUsageBar(row, palette_);
  bar->setObjectName(QStringLiteral("supply_usage_bar"));
  v->addWidget(bar);

  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  const QFont f8 = palette_.ui(8);
  auto entry = [&](const char* name, std::int64_t value) {
    auto* e = new QLineEdit(supply_entry_text(value));
    e->setObjectName(QString::fromLatin1(name));
    e->setFont(f8);
    // Sets the visible width, not a limit on the text: with an average character of 5 pixels it is
    // 5 * 7 + 10 = 45.
    e->setFixedWidth(QFontMetrics(f8).averageCharWidth() * ENTRY_CHARS + 10);
    e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; }")
                         .arg(palette_.bg_input.name(), palette_.fg.name(), palette_.border.name()));
    return e;
  };
  QLineEdit* roll = entry("supply_roll_entry", row.roll_size);
  QLineEdit* alert = entry("supply_alert_entry", row.reminder_threshold);
  line->addWidget(stats_label(QStringLiteral("Roll size:"), palette_.fg, f8));
  line->addWidget(roll);
  line->addWidget(stats_label(QStringLiteral("Alert at:"), palette_.fg, f8));
  line->addWidget(alert);
  QPushButton* save = stats_button(QStringLiteral("Save"), palette_.safe, palette_.fg_inv, f8);
  save->setObjectName(QStringLiteral("supply_save"));
  QPushButton* reset = stats_button(QStringLiteral("Reset Count"), palette_.slate, palette_.fg_inv, f8);
  reset->setObjectName(QStringLiteral("supply_reset"));
  line->addWidget(save);
  line->addWidget(reset);
  line->addStretch(1);
  v->addLayout(line);

  // The click handlers keep their own copy of the name, because row only refers to the caller's
  // data, which may be gone by the time of a click.
  const QString printer = row.printer_name;
  // With block as the context the connection ends when the block is deleted, so the handler cannot
  // read roll and alert, its children, after that.
  QObject::connect(save, &QPushButton::clicked, block, [this, printer, roll, alert] {
    if (actions_.save) actions_.save(printer, roll->text(), alert->text());
  });
  QObject::connect(reset, &QPushButton::clicked, block, [this, printer] {
    if (actions_.reset) actions_.reset(printer);
  });
  static_cast<QVBoxLayout*>(content_->layout())->addWidget(block);
}

}  // namespace tavorin
