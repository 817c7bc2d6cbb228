#pragma once
// Observable values shared by menu checks, toolbar buttons and forms: a change through one is seen by
// the others through the changed signal. Setting the value it already has emits nothing.
#include <QObject>
#include <QString>
#include <cstdint>

namespace tavorin {

class SwitchVar : public QObject {
  Q_OBJECT
 public:
  explicit SwitchVar(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}
  bool get() const { return value_; }
  void set(bool v) {
    if (v == value_) return;
    value_ = v;
    emit changed(v);
  }
  void flip() { set(!value_); }
 signals:
  void changed(bool value);

 private:
  bool value_;
};

class TextVar : public QObject {
  Q_OBJECT
 public:
  explicit TextVar(QString value = {}, QObject* parent = nullptr) : QObject(parent), value_(std::move(value)) {}
  QString get() const { return value_; }
  void set(const QString& v) {
    if (v == value_) return;
    value_ = v;
    emit changed(v);
  }
 signals:
  void changed(const QString& value);

 private:
  QString value_;
};

class NumberVar : public QObject {
  Q_OBJECT
 public:
  explicit NumberVar(std::int64_t value = 0, QObject* parent = nullptr) : QObject(parent), value_(value) {}
  std::int64_t get() const { return value_; }
  void set(std::int64_t v) {
    if (v == value_) return;
    value_ = v;
    emit changed(v);
  }
 signals:
  void changed(std::int64_t value);

 private:
  std::int64_t value_;
};

}  // namespace tavorin
