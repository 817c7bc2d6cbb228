#pragma once
// Progress of work that may take more than a second (an export, an import, reading thousands of image
// headers): a window-modal progress box that shows up after half a second, keeps the window painting,
// and offers Cancel.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

namespace tavorin {

class WorkProgress {
 public:
  static constexpr int SHOW_AFTER_MS = 500;
  static constexpr int PAINT_EVERY_MS = 40;
  static constexpr int STEPS = 1000;
  static constexpr int MIN_WIDTH_PX = 400;

  WorkProgress(QWidget* parent, const QString& title, const QString& label);
  ~WorkProgress();
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // Shows the fraction done (0..1) and lets pending events run; false once the user pressed Cancel.
  bool step(double fraction);
  std::function<bool(double)> callback() {
    return [this](double f) { return step(f); };
  }
  bool cancelled() const;

 private:
  QPointer<QProgressDialog> dialog_;
  QElapsedTimer since_paint_;
};

}  // namespace tavorin
