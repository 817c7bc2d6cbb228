#include "app/workbench.h"

#include <QMainWindow>
#include <QTimer>
#include <exception>
#include <limits>
#include <memory>

#include "core/app_paths.h"
#include "core/db.h"
#include "core/startup.h"
#include "core/theme_manager.h"
#include "core/ui/db_location_dialogs.h"
#include "core/ui/menus.h"
#include "core/ui/palette_editor.h"
#include "core/ui/preview_settings_dialogs.h"
#include "core/ui/updater.h"
#include "designer/label_prefs.h"
#include "designer/ui/label_builder_tab.h"
#include "library/sticker_image_paths.h"
#include "library/startup_reads.h"
#include "library/sticker_list.h"
#include "library/sticker_record.h"
#include "library/ui/archive_commands.h"
#include "library/ui/kit_manager_tab.h"
#include "library/ui/sticker_manager_tab.h"
#include "printing/image_intake.h"
#include "printing/qty_presets.h"
#include "printing/stats_clock.h"
#include "printing/sticker_printing.h"
#include "printing/ui/bulk_image_import.h"
#include "printing/ui/find_missing_image_dialog.h"
#include "printing/ui/image_editor_dialog.h"
#include "printing/ui/kit_print_station.h"
#include "printing/ui/message_box_reporter.h"
#include "printing/ui/pdf_capture_dialog.h"
#include "printing/ui/qty_presets_dialog.h"
#include "printing/ui/scanner_keys.h"
#include "printing/ui/statistics_tab.h"

namespace tavorin {

namespace {
std::vector<int> initial_qty_presets() {
  std::vector<int> out;
  for (auto v : _load_qty_presets()) out.push_back(int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())));
  return out;
}

// What was built of the window before start-up failed goes before the "Database Error" box, so no timer or
// signal of a half-built tab runs while the box waits.
void drop_half_built(QMainWindow& window) {
  window.hide();
  delete window.takeCentralWidget();
  QList<QPointer<QTimer>> timers;  // guarded: a timer may own another
  for (QTimer* t : window.findChildren<QTimer*>()) timers << t;
  for (const QPointer<QTimer>& t : timers) delete t.data();
}
}  // namespace

Workbench::Workbench(QMainWindow& window, PrinterPort& port, UpdateServiceConfig update_config)
    : port_(port),
      update_config_(std::move(update_config)),
      reads_(std::make_unique<StartupReads>()),
      prefs_(std::make_unique<Preferences>(initial_qty_presets())) {
  shell_ = new StickerApp(&window, *prefs_, gate_, this);
  setParent(shell_);
  build_menu_bar(*shell_);
  build_sticker_tab(*shell_);
  build_kit_tab(*shell_);
  build_statistics_tab(*shell_);
  build_label_builder_tab(*shell_);
  connect(shell_, &StickerApp::update_check_due, this, [this] { updater_->_auto_check_for_update(); });
  connect(shell_, &StickerApp::theme_editor_asked, this, [this] { open_color_theme_editor(); });
  reads_->settle_lists();
  shell_->start();
  reads_.reset();  // every read taken by now; what was not taken was read afresh
}

// The workbench is a child of the shell, made before the parts it builds, so the shell would delete it (and
// with it the preferences and the PIN gate) before them. Every part holds those by reference: it goes first,
// the last made first.
Workbench::~Workbench() {
  const QList<QPointer<QObject>> parts{designer_.data(), stats_.data(), kits_.data(), station_.data(),
                                       stickers_.data(), updater_,     bulk_import_,  archives_};
  for (const QPointer<QObject>& part : parts) delete part.data();
}

StickerManagerTab* Workbench::sticker_tab() const { return stickers_; }
KitManagerTab* Workbench::kit_tab() const { return kits_; }
KitPrintStation* Workbench::kit_print_station() const { return station_; }
LabelBuilderTab* Workbench::label_builder() const { return designer_; }

void Workbench::load_stickers() {
  if (!stickers_) return;
  std::optional<StartupStickers> first;
  if (reads_) first = reads_->take_sticker_list();
  stickers_->load_stickers(StoreFailure::Throw, std::move(first));
}
void Workbench::load_kits() {
  if (!kits_) return;
  std::optional<StartupKits> first;
  if (reads_) first = reads_->take_kit_list();
  kits_->load_kits(StoreFailure::Throw, std::move(first));
}
// The one autosave timer serves both forms; each form answers for its own through its own Save.
void Workbench::save(AutosaveForm form) {
  if (form == AutosaveForm::Sticker && stickers_) stickers_->save_sticker(false);
  if (form == AutosaveForm::Kit && kits_) kits_->save_kit(false);
}
bool Workbench::ready(AutosaveForm form) const {
  if (form == AutosaveForm::Sticker) return stickers_ && stickers_->autosave_ready();
  return kits_ && kits_->autosave_ready();
}

void Workbench::build_menu_bar(StickerApp& app) {
  // Each import announces library_changed, which reloads both lists.
  archives_ = new ArchiveCommands(
      app, app.preferences(), std::make_shared<MessageBoxReporter>(app.root()),
      [this] { return stickers_ ? stickers_->selected_sticker_ids() : std::vector<std::int64_t>{}; },
      [this] { return kits_ ? kits_->selected_kit_ids() : std::vector<std::int64_t>{}; });
  bulk_import_ = new BulkImageImport(app, app.preferences(), port_, std::make_shared<MessageBoxReporter>(app.root()));
  updater_ = new Updater(app, update_config_, std::make_shared<Ed25519SignatureVerifier>(update_config_.public_key),
                         std::make_shared<XdgDesktopOpener>());
  build_menu(app, *this);
}

void Workbench::export_stickers() { archives_->export_stickers(); }
void Workbench::export_all_stickers() { archives_->export_all_stickers(); }
void Workbench::import_stickers() { archives_->import_stickers(); }
void Workbench::export_kits() { archives_->export_kits(); }
void Workbench::export_all_kits() { archives_->export_all_kits(); }
void Workbench::import_kits() { archives_->import_kits(); }
void Workbench::bulk_import_images() { bulk_import_->bulk_import_images(); }

// The global list of both forms' preset rows.
void Workbench::open_preset_settings() {
  const std::vector<int>& shown = shell_->preferences().qty_presets();
  const QtyPresets current(shown.begin(), shown.end());
  tavorin::open_preset_settings(
      shell_->root(), [this](const QString& action) { return shell_->_require_pin(action); }, current,
      [this](const QtyPresets& list) { shell_->preferences().set_qty_presets({list.begin(), list.end()}); });
}

// Redraws the sticker form's preview at the new sizes.
void Workbench::open_preview_size_settings() {
  if (stickers_) tavorin::open_preview_size_settings(*shell_, *stickers_);
}

void Workbench::open_import_dpi_settings() { tavorin::open_import_dpi_settings(*shell_); }
void Workbench::open_db_settings() { tavorin::open_db_settings(*shell_); }
void Workbench::open_join_db_dialog() { tavorin::open_join_db_dialog(*shell_); }
void Workbench::open_color_theme_editor() { tavorin::open_color_theme_editor(*shell_); }

// Over the main window, whatever tab is showing.
void Workbench::open_font_preset_settings() {
  if (designer_) designer_->open_font_preset_settings(shell_->root());
}

void Workbench::check_for_updates() { updater_->_manual_check_for_update(); }
void Workbench::show_about() { updater_->show_about(); }

void Workbench::build_sticker_tab(StickerApp& app) {
  // The reporter lives as long as the window: the tab's print roads hold a reference to it.
  auto* reporter = new MessageBoxReporter(app.root());
  sticker_messages_ = reporter;
  QObject::connect(&app, &QObject::destroyed, [reporter] { delete reporter; });
  StickerTabHooks hooks;
  hooks.open_image_editor = [this] { open_image_editor(); };
  hooks.find_missing_image = [this] { find_missing_image(); };
  hooks.open_in_designer = [this] {
    if (!stickers_) return;
    stickers_->_edit_in_label_builder(
        [this](const QString& json, std::optional<std::int64_t> id, std::optional<QString> name) {
          return designer_ && designer_->load_design_json(json, id, std::move(name));
        });
  };
  hooks.refresh_kit_sticker_dropdown = [this] {
    if (kits_) kits_->refresh_kit_sticker_dropdown();
  };
  auto* tab = new StickerManagerTab(app, app.preferences(), port_, *reporter,
                                    StickerFormDialogs::message_boxes(app.root()), hooks);
  // Both forms' chip editors ask for the tags and brands in use while they are built; the kit tab shares these.
  if (reads_) {
    if (auto catalogs = reads_->take_tag_catalogs()) tab->tag_catalogs()->take(std::move(*catalogs));
  }
  stickers_ = tab;
  tab->build_sticker_tab();
  connect(&app, &StickerApp::page_entered, tab, [&app, tab](QWidget* page) {
    if (page == app.page(StickerApp::Page::Stickers) && app.preferences().sticker_clear_on_enter->get()) tab->new_sticker();
  });
  connect(&app, &StickerApp::database_switching, tab, [tab] { tab->new_sticker(); });
  connect(&app, &StickerApp::image_paste_asked, tab, [tab] { tab->paste_image_from_clipboard(); });
}

void Workbench::open_image_editor() {
  if (!stickers_) return;
  ImageEditorContext context;
  context.parent = shell_->root();
  context.port = &port_;
  context.import_dpi = [this] { return int(shell_->preferences().import_dpi()); };
  tavorin::open_image_editor(*stickers_, context);
}

void Workbench::find_missing_image() {
  if (!stickers_) return;
  MissingImageContext context;
  context.parent = shell_->root();
  context.last_browse_dir = [this] { return shell_->preferences().last_browse_dir; };
  context.set_last_browse_dir = [this](const QString& folder) { shell_->preferences().last_browse_dir = folder; };
  context.data_dir = [] { return paths().APP_DIR; };
  context.pin = shell_;
  context.read_image_paths = [] {
    Connection conn = get_conn();
    std::vector<StickerImagePath> out;
    for (const StickerListRow& r : read_sticker_rows(conn))
      if (!r.image_path.isEmpty()) out.push_back({r.id, r.name, r.image_path});
    return out;
  };
  context.write_image_paths = set_sticker_image_paths;
  context.exec_modal = [this](QDialog& d) { return shell_->exec_modal(d); };
  MissingImageFinder(*stickers_, context)._find_missing_image();
}

void Workbench::pdf_image_capture() {
  StickerApp& app = *shell_;
  CaptureContext context;
  context.parent = app.root();
  context.last_browse_dir = [&app] { return app.preferences().last_browse_dir; };
  context.set_last_browse_dir = [&app](const QString& folder) { app.preferences().last_browse_dir = folder; };
  context.import_dpi = [&app] { return int(app.preferences().import_dpi()); };
  context.port = &port_;
  context.shared_images_dir = [] { return shared_images_dir(); };
  context.pin = &app;
  // A new top-level sticker: quantity 1, bonus 1, all default edits, portrait, not private.
  context.insert_sticker = [](const CapturedSticker& s, const QString& image_path) {
    StickerFields f;
    f.name = s.name;
    f.image_path = image_path;
    f.printer = s.printer;
    f.edits = QStringLiteral("{}");
    f.tags = s.tags;
    f.brands = s.brands;
    write_sticker(f, std::nullopt);
  };
  context.library_changed = [&app] { emit app.library_changed(); };
  context.exec_modal = [&app](QDialog& d) { return app.exec_modal(d); };
  PdfCapture(context).pdf_image_capture();
}

void Workbench::build_kit_tab(StickerApp& app) {
  // The print roads and the scanner first: the form's print buttons, its quantity widget and the
  // locked-kit selection run the station's roads. Every scan outside
  // text fields runs the kit with that barcode.
  station_ = new KitPrintStation(app, port_);
  attach_scanner(app, station_->trigger());
  auto* tab =
      new KitManagerTab(app, app.preferences(), port_, StickerFormDialogs::message_boxes(app.root()), station_);
  // The Sticker Manager is built first and loads first: its list is the drop-down's.
  if (stickers_) tab->share_sticker_list(stickers_);
  tab->build_kit_tab();
  kits_ = tab;
  connect(&app, &StickerApp::page_entered, tab, [&app, tab](QWidget* page) {
    if (page == app.page(StickerApp::Page::Kits) && app.preferences().kit_clear_on_enter->get()) tab->clear_kit_form();
  });
  connect(&app, &StickerApp::database_switching, tab, [tab] { tab->clear_kit_form(); });
}

void Workbench::build_statistics_tab(StickerApp& app) {
  StatsPalette palette =
      StatsPalette::from_tokens([](const char* token) { return TM().get(QString::fromLatin1(token)); });
  palette.font_ui = ThemeManager::FONT_UI;
  auto* tab = new StatisticsTab(palette, std::make_shared<SystemStatsClock>(), &app);
  stats_ = tab;
  tab->set_dialogs(StatsDialogs::message_boxes(app.root()));
  tab->build_statistics_tab(app.page(StickerApp::Page::Statistics));
  connect(tab, &StatisticsTab::tab_caption_changed, &app, [&app](const QString& caption) {
    app.notebook()->setTabText(app.notebook()->indexOf(app.page(StickerApp::Page::Statistics)), caption);
  });
  connect(&app, &StickerApp::page_entered, tab, [&app, tab](QWidget* page) {
    if (page == app.page(StickerApp::Page::Statistics)) tab->refresh_statistics();
  });
}

void Workbench::build_label_builder_tab(StickerApp& app) {
  set_designer_bridge(core_designer_bridge([] { return get_printers(); }));
  // The designer hands a label to the sticker form; before that form exists it says the road is not there.
  auto on_load = [this](const QString& png, const QString& json, const QString& name,
                        std::optional<std::int64_t> sticker_id) {
    if (stickers_) return stickers_->_on_label_builder_load(png, json, name, sticker_id);
    if (designer_) designer_->not_available_yet(QStringLiteral("Loading a label into the Sticker Manager"));
  };
  auto* tab = new LabelBuilderTab(app.page(StickerApp::Page::LabelBuilder), &app.preferences(), on_load, TM(), paths().APP_DIR);
  designer_ = tab;
  // A design linked to a sticker id of the old database must not update the new one's sticker of that id.
  connect(&app, &StickerApp::database_switched, tab, [tab] { tab->forget_sticker_link(); });
  // The properties pane is built in the colours of the mode; a change of mode builds it again, so the
  // frame, the scroll bar and the view never show two schemes side by side.
  connect(&app, &StickerApp::theme_changed, tab, [tab] { tab->_refresh_props(); });
}

StickerApp* start_program(QMainWindow& window, const std::function<void()>& load_palettes) {
  begin_startup_lock_wait();
  try {
    prepare_program();
    if (load_palettes) load_palettes();
    // Owned by the window; its close handler ends this run's session row.
    return &(new Workbench(window))->shell();
  } catch (const DbError& e) {
    // The store failed while the window was built, as for a file that is not a database. A lock is
    // waited out inside and never ends up here.
    drop_half_built(window);
    report_fatal_db_error(e.text());
  } catch (const std::exception& e) {
    // Anything else thrown while the window is built came of what was read from the file.
    drop_half_built(window);
    report_fatal_db_error(QString::fromUtf8(e.what()));
  }
}

}  // namespace tavorin
