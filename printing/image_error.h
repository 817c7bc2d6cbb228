#pragma once
// The error the image loader and the compositor raise: one text meant for the user.
#include <QString>
#include <stdexcept>

namespace tavorin {

class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

}  // namespace tavorin
