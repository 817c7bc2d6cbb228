/*
 * Builds the Statistics tab's widgets and fills them from one load of figures.
 * build_statistics_tab creates the widgets empty; refresh_statistics then opens a connection,
 * loads the figures for the chosen period and hands them to show_figures, which updates the
 * charts, lists, session figures, supply panel and alert in turn. The period list, the Refresh
 * button and a successful supply save or reset come back to refresh_statistics, so new figures
 * reach the screen by one path. Exceptions from loading or writing end in a dialog.
 */
#include "printing/ui/statistics_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db.h"
#include "core/error_log.h"
#include "core/print_history.h"
#include "printing/number_text.h"
#include "printing/ui/stats_bar_chart.h"
#include "printing/ui/stats_widgets.h"
#include "printing/ui/supply_panel.h"

namespace tavorin {

namespace {

constexpr int PERIOD_LIST_CHARS = 16;
constexpr int TOP_NAME_CHARS = 32;
constexpr int RANK_CHARS = 3;
// In percent, and compared with a strict greater-than: 2.0 still shows in the safe colour, 2.1 in
// the warning colour.
constexpr double ERROR_RATE_WARN_ABOVE = 2.0;
constexpr int BANNER_WRAP_PX = 860;
const QColor BANNER_SIGN_COLOR(0xff, 0xc4, 0x1e);

// Replaces a panel's content with a fresh widget, so "clear the panel" drops every old line at once.
QWidget* fresh_content(QGroupBox* frame) {
  QLayout* outer = frame->layout();
  // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
  // are deleted. The widget takes its grid and labels with it. Deleting at once works because
  // these panels hold only labels, none of which can be in the middle of a click handler.
  while (QLayoutItem* item = outer->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("panel_content"));
  outer->addWidget(content);
  return content;
}

// The layout made here is the one fresh_content empties and refills, and the one the charts and
// the supply panel are added to; without it those callers would get a null layout.
QGroupBox* panel_with_layout(const QString& title, const StatsPalette& palette, const char* name) {
  QGroupBox* g = stats_panel(title, palette);
  g->setObjectName(QString::fromLatin1(name));
  auto* v = new QVBoxLayout(g);
  v->setContentsMargins(8, 6, 8, 6);
  return g;
}

}  // namespace

StatsDialogs StatsDialogs::message_boxes(QWidget* parent) {
  auto box = [parent](QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) {
    QMessageBox b(icon, title, text, buttons, parent);
    // Shows text such as an exception message literally, even when it holds something that looks
    // like HTML.
    b.setTextFormat(Qt::PlainText);
    return b.exec();
  };
  return {[box](const QString& t, const QString& x) { box(QMessageBox::Warning, t, x, QMessageBox::Ok); },
          [box](const QString& t, const QString& x) { box(QMessageBox::Critical, t, x, QMessageBox::Ok); },
          [box](const QString& t, const QString& x) {
            // Anything but Yes counts as a refusal.
            return box(QMessageBox::Question, t, x, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
          }};
}

// A null clock is replaced by SystemStatsClock, so the rest of the class can dereference clock_
// without a check.
StatisticsTab::StatisticsTab(const StatsPalette& palette, std::shared_ptr<const StatsClock> clock, QObject* parent)
    : QObject(parent),
      palette_(palette),
      clock_(clock ? std::move(clock) : std::make_shared<SystemStatsClock>()),
      dialogs_(StatsDialogs::message_boxes(nullptr)),
      caption_(STATS_TAB_CAPTION) {}

// Deletes no widgets: once built they are children of the tab's frame, which frees them.
StatisticsTab::~StatisticsTab() = default;

QWidget* StatisticsTab::build_period_bar() {
  auto* bar = new QWidget;
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(stats_label(QStringLiteral("Period:"), palette_.fg, palette_.ui(10)));
  _stats_period_var = new QComboBox;
  _stats_period_var->setObjectName(QStringLiteral("stats_period"));
  _stats_period_var->setEditable(false);
  _stats_period_var->addItems(stats_periods());
  _stats_period_var->setMinimumContentsLength(PERIOD_LIST_CHARS);
  // Together with the minimum length this makes the width follow a fixed count of characters, not
  // the longest period name.
  _stats_period_var->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  _stats_period_var->setFont(palette_.ui(10));
  _stats_period_var->setStyleSheet(
      QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 2px 6px; }"
                     "QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %4;"
                     " selection-color: %5; }")
          .arg(palette_.bg_input.name(), palette_.fg.name(), palette_.border.name(), palette_.accent.name(),
               palette_.fg_inv.name()));
  // activated fires only when the user picks an entry, even the one already shown, so filling the
  // list from code starts no load.
  connect(_stats_period_var, &QComboBox::activated, this, [this] { refresh_statistics(); });
  h->addWidget(_stats_period_var);
  QPushButton* refresh = stats_button(QStringLiteral("↻  Refresh"), palette_.accent, palette_.fg_inv, palette_.ui(10));
  refresh->setObjectName(QStringLiteral("stats_refresh"));
  connect(refresh, &QPushButton::clicked, this, [this] { refresh_statistics(); });
  h->addWidget(refresh);
  h->addStretch(1);
  return bar;
}

// The banner starts hidden and without text; _check_supply_alert fills it and shows or hides it on
// each refresh.
QFrame* StatisticsTab::build_alert_banner() {
  alert_banner_ = new QFrame;
  alert_banner_->setObjectName(QStringLiteral("supply_alert_banner"));
  // QLabel is a QFrame too, so a plain QFrame selector would also match the labels inside; the
  // object name limits the rule to the banner.
  alert_banner_->setStyleSheet(QStringLiteral("QFrame#supply_alert_banner { background: %1; }").arg(palette_.warn_dark.name()));
  auto* h = new QHBoxLayout(alert_banner_);
  h->setContentsMargins(12, 8, 12, 8);
  h->setSpacing(10);
  h->addWidget(stats_label(QStringLiteral("⚠"), BANNER_SIGN_COLOR, palette_.ui(18, true)), 0, Qt::AlignTop);
  alert_text_ = stats_label(QString(), palette_.fg_inv, palette_.ui(18, true));
  alert_text_->setObjectName(QStringLiteral("supply_alert_text"));
  alert_text_->setWordWrap(true);
  alert_text_->setMaximumWidth(BANNER_WRAP_PX);
  // The text takes the room up to its wrap width; what is left over stays empty at the right.
  h->addWidget(alert_text_, 1000);
  h->addStretch(1);
  alert_banner_->hide();
  return alert_banner_;
}

// Lays out two columns: the period bar and the banner span rows 0 and 1, the charts take row 2,
// the top lists row 3, and the session and supply panels row 4. tab_stats must not have a layout
// yet, since Qt does not install a second one.
void StatisticsTab::build_statistics_tab(QWidget* tab_stats) {
  tab_ = tab_stats;
  // Without this a plain child widget does not paint its own Window colour.
  tab_stats->setAutoFillBackground(true);
  QPalette pal = tab_stats->palette();
  pal.setColor(QPalette::Window, palette_.bg);
  tab_stats->setPalette(pal);

  auto* grid = new QGridLayout(tab_stats);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->addWidget(build_period_bar(), 0, 0, 1, 2);
  grid->addWidget(build_alert_banner(), 1, 0, 1, 2);

  // Makes a panel and its chart together and stores the chart through out, where the redraw
  // methods find it. One name serves both, as in stats_trend for the panel and stats_trend_chart
  // for the chart.
  auto chart_panel = [&](const QString& title, const char* name, StatsBarChart::Kind kind, QColor color,
                         StatsBarChart** out) {
    QGroupBox* g = panel_with_layout(title, palette_, name);
    *out = new StatsBarChart(kind, palette_, color);
    (*out)->setObjectName(QString::fromLatin1(name) + QStringLiteral("_chart"));
    g->layout()->addWidget(*out);
    return g;
  };
  grid->addWidget(chart_panel(QStringLiteral("  Labels by Printer  "), "stats_printer", StatsBarChart::Kind::Horizontal,
                              palette_.accent, &printer_chart_),
                  2, 0);
  grid->addWidget(chart_panel(QStringLiteral("  6-Month Trend  "), "stats_trend", StatsBarChart::Kind::Vertical,
                              palette_.info, &trend_chart_),
                  2, 1);
  top_stickers_ = panel_with_layout(QStringLiteral("  Top Stickers  "), palette_, "stats_top_stickers");
  top_kits_ = panel_with_layout(QStringLiteral("  Top Kits  "), palette_, "stats_top_kits");
  session_ = panel_with_layout(QStringLiteral("  Session & Usage  "), palette_, "stats_session");
  grid->addWidget(top_stickers_, 3, 0);
  grid->addWidget(top_kits_, 3, 1);
  grid->addWidget(session_, 4, 0);
  QGroupBox* supply = panel_with_layout(QStringLiteral("  Supply Tracking  "), palette_, "stats_supply");
  // The supply panel only reports the printer and the typed texts; writing and reloading happen in
  // save_supply and reset_count. The callbacks capture this, so the tab object must live as long
  // as the panel can be clicked.
  supply_panel_ = new SupplyPanel(
      palette_, {[this](const QString& p, const QString& r, const QString& a) { save_supply(p, r, a); },
                 [this](const QString& p) { reset_count(p); }});
  supply->layout()->addWidget(supply_panel_);
  grid->addWidget(supply, 4, 1);

  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  // The last three rows share the height 2:1:2, so 500 pixels come to roughly 200, 100 and 200
  // unless a minimum height prevents it. Rows 0 and 1 have no stretch and keep their natural
  // height.
  grid->setRowStretch(2, 2);
  grid->setRowStretch(3, 1);
  grid->setRowStretch(4, 2);
  // Ignored makes the grid disregard these panels' size hints, so a long name or many printers
  // cannot push a cell larger.
  for (QGroupBox* g : {top_stickers_, top_kits_, session_, supply}) g->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

// Before the tab is built there is no period box, and the current month is used. The null checks
// in the display methods likewise let a refresh run without widgets.
DateRange StatisticsTab::_get_stats_date_range() const {
  const QString period = _stats_period_var ? _stats_period_var->currentText() : PERIOD_CURRENT_MONTH;
  return tavorin::_get_stats_date_range(period, *clock_);
}

// Opening the connection is inside the try as well, so a failed connection gets the same log line
// and dialog as a failed query. A failed load leaves the earlier figures on screen, because
// show_figures runs only after loading has succeeded.
void StatisticsTab::refresh_statistics() {
  try {
    Connection conn = get_conn();
    _refresh_statistics_inner(conn);
  } catch (const std::exception& e) {
    const QString error = QString::fromUtf8(e.what());
    _tv_log(statistics_error_log_line(error));
    if (dialogs_.error) dialogs_.error(STATISTICS_ERROR_TITLE, statistics_error_text(error));
  }
}

void StatisticsTab::_refresh_statistics_inner(Connection& conn) {
  const QString period = _get_stats_date_range().period;
  const StatisticsFigures f = load_statistics(conn, period, *clock_);
  // The figures are in memory by now, so the connection is not held while the widgets are rebuilt.
  conn.close();
  show_figures(f);
}

// The chart data must be stored before the redraws, which read the members and not f. The supply
// panel and the alert get the same rows, so the two agree.
void StatisticsTab::show_figures(const StatisticsFigures& f) {
  stat_printer_data_ = f.printer_data;
  stat_trend_data_ = f.trend_data;
  _redraw_printer_chart();
  _redraw_trend_chart();
  _refresh_top_list(top_stickers_, f.top_stickers, NO_STICKER_PRINTS);
  _refresh_top_list(top_kits_, f.top_kits, NO_KIT_PRINTS);
  _refresh_session_info(f.total_hours, f.error_rate, f.month_total, f.projected);
  if (supply_panel_) supply_panel_->_refresh_supply_tracking(f.supply_rows);
  _check_supply_alert(f.supply_rows);
}

void StatisticsTab::_redraw_printer_chart() {
  // set_data takes its vector by value, so the chart gets a copy and the tab keeps its own.
  if (printer_chart_) printer_chart_->set_data(stat_printer_data_);
}

void StatisticsTab::_redraw_trend_chart() {
  if (trend_chart_) trend_chart_->set_data(stat_trend_data_);
}

// Rebuilds one list with a grid row per entry: rank, name, label count. Nothing is sorted here;
// rank 1 is simply the first element, so the data must arrive in ranking order.
void StatisticsTab::_refresh_top_list(QGroupBox* frame, const std::vector<NamedCount>& data, const QString& empty_msg) {
  if (!frame) return;
  QWidget* content = fresh_content(frame);
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(2);
  const QFont f9 = palette_.ui(9);
  if (data.empty()) {
    grid->addWidget(stats_label(empty_msg, palette_.fg_muted, f9), 0, 0);
    // The empty row below takes the spare height and keeps the message at the top.
    grid->setRowStretch(1, 1);
    return;
  }
  // Room for two digits and the dot: with digits 6 pixels wide, 6 * 3 + 4 = 22. The fixed width
  // makes the names start at the same distance from the left in both lists.
  const int rank_width = QFontMetrics(f9).horizontalAdvance(QLatin1Char('0')) * RANK_CHARS + 4;
  for (int i = 0; i < int(data.size()); ++i) {
    QLabel* rank = stats_label(QStringLiteral("%1.").arg(i + 1), palette_.fg_muted, f9, Qt::AlignRight | Qt::AlignVCenter);
    rank->setFixedWidth(rank_width);
    grid->addWidget(rank, i, 0);
    // Keeps at most the first 32 characters; a shorter name comes through unchanged.
    grid->addWidget(stats_label(data[i].name.left(TOP_NAME_CHARS), palette_.fg, f9), i, 1);
    grid->addWidget(stats_label(with_thousands(data[i].labels), palette_.accent, palette_.ui(9, true),
                                Qt::AlignRight | Qt::AlignVCenter),
                    i, 2);
  }
  // The name column takes the spare width, which moves the counts to the right edge; the stretch
  // after the last entry keeps the rows together at the top.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(int(data.size()), 1);
}

// Only formats and colours figures worked out elsewhere. The value labels are named by row,
// session_value_0 to session_value_3, so reordering the rows changes which figure a name finds.
void StatisticsTab::_refresh_session_info(double total_hours, double error_rate, std::int64_t month_total,
                                          std::int64_t projected) {
  if (!session_) return;
  QWidget* content = fresh_content(session_);
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(6);
  const struct {
    QString label, value;
    QColor color;
  } rows[] = {
      {QStringLiteral("Total app session time:"), one_decimal(total_hours) + QStringLiteral(" hrs"), palette_.fg},
      {QStringLiteral("Print error rate:"), one_decimal(error_rate) + QStringLiteral("%"),
       error_rate > ERROR_RATE_WARN_ABOVE ? palette_.warn : palette_.safe},
      {QStringLiteral("Labels this month:"), with_thousands(month_total), palette_.fg},
      {QStringLiteral("Projected month total:"), with_thousands(projected), palette_.info},
  };
  int r = 0;
  for (const auto& row : rows) {
    grid->addWidget(stats_label(row.label, palette_.fg_muted, palette_.ui(9)), r, 0);
    QLabel* value = stats_label(row.value, row.color, palette_.ui(9, true), Qt::AlignRight | Qt::AlignVCenter);
    value->setObjectName(QStringLiteral("session_value_%1").arg(r));
    grid->addWidget(value, r, 1);
    ++r;
  }
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(r, 1);
}

// The caption is stored and the signal sent on each call, even if nothing changed or no banner was
// built. alert_text_ needs no check of its own because it is created together with the banner.
void StatisticsTab::_check_supply_alert(const std::vector<SupplyRow>& supply_rows) {
  const SupplyAlert alert = supply_alert(supply_rows);
  if (alert_banner_) {
    alert_text_->setText(alert.banner_text);
    alert_banner_->setVisible(alert.shown);
  }
  caption_ = alert.caption;
  emit tab_caption_changed(caption_);
}

// A returned warning means the entries were turned down; an exception is reported as a failed
// write. Both leave without a refresh, so the typed texts stay in the boxes for correction. Only a
// successful save rebuilds the panel.
void StatisticsTab::save_supply(const QString& printer, const QString& roll_entry, const QString& alert_entry) {
  try {
    if (const auto warning = save_supply_settings(printer, roll_entry, alert_entry)) {
      if (dialogs_.warning) dialogs_.warning(warning->title, warning->text);
      return;
    }
  } catch (const std::exception& e) {
    const SupplyMessage m = supply_write_failed(QString::fromUtf8(e.what()));
    if (dialogs_.warning) dialogs_.warning(m.title, m.text);
    return;
  }
  refresh_statistics();
}

void StatisticsTab::reset_count(const QString& printer) {
  const SupplyMessage q = reset_count_question(printer);
  // With no question dialog set, the reset counts as declined and nothing is written.
  if (!dialogs_.ask_yes_no || !dialogs_.ask_yes_no(q.title, q.text)) return;
  try {
    // The moment of the reset comes from clock_, so an injected clock decides the stored time as
    // well.
    reset_supply_count(printer, utc_text_from_micros(utc_micros(*clock_)));
  } catch (const std::exception& e) {
    const SupplyMessage m = supply_write_failed(QString::fromUtf8(e.what()));
    if (dialogs_.warning) dialogs_.warning(m.title, m.text);
    return;
  }
  refresh_statistics();
}

}  // namespace tavorin
