#pragma once
// Where the house is assembled: the window shell, its four tabs, the kit print station with the scanner and
// the objects behind the menus, created once in plain order. Each part gets what it needs by reference; the
// links between parts are the connect() calls in workbench.cpp and nowhere else.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/pin_gate.h"
#include "core/preferences.h"
#include "core/ui/menus.h"
#include "core/ui/sticker_app.h"
#include "core/ui/window_forms.h"
#include "core/update_config.h"
#include "platform/printer_port.h"

class QMainWindow;

namespace tavorin {

class ArchiveCommands;
class BulkImageImport;
class KitManagerTab;
class KitPrintStation;
class LabelBuilderTab;
class MessageReporter;
class StartupReads;
class StatisticsTab;
class StickerManagerTab;
class Updater;

class Workbench : public QObject, public MenuCommands, public WindowForms {
  Q_OBJECT
 public:
  // Builds the whole window on `window`. The workbench belongs to its shell: deleting the shell (or the
  // window) ends it too. Tests pass a fake port and an update service of their own.
  explicit Workbench(QMainWindow& window, PrinterPort& port = printer_port(),
                     UpdateServiceConfig update_config = build_update_config());
  ~Workbench() override;

  StickerApp& shell() { return *shell_; }
  StickerManagerTab* sticker_tab() const;
  KitManagerTab* kit_tab() const;
  KitPrintStation* kit_print_station() const;
  LabelBuilderTab* label_builder() const;

  // The menu's commands, each served by its part.
  void export_stickers() override;
  void export_all_stickers() override;
  void import_stickers() override;
  void export_kits() override;
  void export_all_kits() override;
  void import_kits() override;
  void bulk_import_images() override;
  void pdf_image_capture() override;
  void open_preset_settings() override;
  void open_preview_size_settings() override;
  void open_import_dpi_settings() override;
  void open_db_settings() override;
  void open_join_db_dialog() override;
  void open_font_preset_settings() override;
  void check_for_updates() override;
  void show_about() override;
  void open_color_theme_editor() override;

  // The two forms, as the window asks them.
  void load_stickers() override;
  void load_kits() override;
  void save(AutosaveForm form) override;
  bool ready(AutosaveForm form) const override;

 private:
  void build_menu_bar(StickerApp& app);
  void build_sticker_tab(StickerApp& app);
  void build_kit_tab(StickerApp& app);
  void build_statistics_tab(StickerApp& app);
  void build_label_builder_tab(StickerApp& app);
  void open_image_editor();
  void find_missing_image();

  PrinterPort& port_;
  UpdateServiceConfig update_config_;
  // The first lists, read on workers from the first moment while the window is built; gone once it starts.
  std::unique_ptr<StartupReads> reads_;
  // The settings every area reads and writes, and the PIN gate's misses and lock-out.
  std::unique_ptr<Preferences> prefs_;
  PinGate gate_;
  // The parts, in the order they are created; children of the shell or of its pages, taken down by the
  // workbench before the preferences and the gate they hold.
  StickerApp* shell_ = nullptr;
  ArchiveCommands* archives_ = nullptr;
  BulkImageImport* bulk_import_ = nullptr;
  Updater* updater_ = nullptr;
  MessageReporter* sticker_messages_ = nullptr;
  QPointer<StickerManagerTab> stickers_;
  QPointer<KitPrintStation> station_;
  QPointer<KitManagerTab> kits_;
  QPointer<StatisticsTab> stats_;
  QPointer<LabelBuilderTab> designer_;
};

// Start-up steps 1 to 9 on `window`: the store prepared, the palettes loaded, the workbench built. All waits
// for a lock held by another PC share one busy timeout until end_startup_lock_wait(), which the caller runs
// once the window shows; a failure of the store on the way (a damaged page, for one) ends the program with
// "Database Error".
StickerApp* start_program(QMainWindow& window, const std::function<void()>& load_palettes);

}  // namespace tavorin
