#pragma once
// The designer's own preferences file (font quick-pick lists, the last test printer) and its bridge to
// the shared settings store and print history, which may be absent: every read then gives its default.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/print_journal.h"

namespace tavorin {

// What the designer asks of the main program. app/ installs the core-backed one; tests install fakes
// or nothing.
class DesignerBridge {
 public:
  virtual ~DesignerBridge() = default;
  virtual std::optional<QString> load_setting(const QString& key) = 0;
  virtual void save_setting(const QString& key, const QString& value) = 0;
  virtual void record_print_history(const QString& printer, std::int64_t quantity,
                                    std::optional<std::int64_t> sticker_id, std::optional<QString> sticker_name,
                                    const QString& source) = 0;
  // The record of one test print, written job by job as the jobs go out and moved into the history when
  // it finishes, so a lock or a kill after the jobs were taken loses nothing. A bridge without one
  // (nullptr) gets the copies sent through record_print_history after the jobs.
  virtual std::unique_ptr<PrintAction> begin_print_action(PrinterPort& /*port*/,
                                                          std::optional<std::int64_t> /*sticker_id*/,
                                                          std::optional<QString> /*sticker_name*/,
                                                          const QString& /*source*/) {
    return nullptr;
  }
  virtual QStringList get_printers() = 0;
};

// The bridge over core's load_setting, save_setting and _record_print_history. Printers come from
// `printers` (the platform's printer port, wired by app/); without it the list is empty.
std::shared_ptr<DesignerBridge> core_designer_bridge(std::function<QStringList()> printers = {});
void set_designer_bridge(std::shared_ptr<DesignerBridge> bridge);  // nullptr: no main program
std::shared_ptr<DesignerBridge> designer_bridge();

std::optional<QString> _lb_load_setting(const QString& key, std::optional<QString> def = std::nullopt);
void _lb_save_setting(const QString& key, const QVariant& value);
// The test print's history row (source "label-builder-test"): the sticker the design is linked to, if
// any, and the design's name. Failures are ignored.
void _lb_record_print_history(const QString& printer, std::int64_t quantity,
                              std::optional<std::int64_t> sticker_id = std::nullopt,
                              std::optional<QString> sticker_name = std::nullopt);
// The test print's journaled record (source "label-builder-test"), or nullptr when the bridge has none
// or fails; the caller then records through _lb_record_print_history.
std::unique_ptr<PrintAction> _lb_begin_print_action(PrinterPort& port, std::optional<std::int64_t> sticker_id,
                                                    std::optional<QString> sticker_name);
QStringList _get_printers();

inline constexpr int MAX_FONT_PRESETS = 8;
QString PREFS_DIR();   // ~/.tavorin
QString PREFS_PATH();  // ~/.tavorin/label_builder_prefs.json

QStringList _load_font_presets();
void _save_font_presets(const QStringList& presets);
QStringList _load_bc_font_presets();
void _save_bc_font_presets(const QStringList& presets);
QString _load_test_printer();
void _save_test_printer(const QString& name);

}  // namespace tavorin
