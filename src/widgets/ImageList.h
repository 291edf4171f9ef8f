// A list of equally sized glyph images that buttons draw beside their captions. Buttons borrow the list;
// whoever builds it keeps it alive as long as the buttons.
#pragma once

#include <QPixmap>
#include <QSize>
#include <vector>

namespace lwb {

class ImageList {
 public:
  ImageList(int width, int height) : size_(width, height) {}

  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }
  int Count() const { return static_cast<int>(images_.size()); }
  // Adds an image, scaled to the list's size when it differs; returns its index.
  int Add(const QPixmap& image) {
    images_.push_back(image.size() == size_ ? image
                                            : image.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
  }
  // The image at `index`, or a null pixmap when there is none.
  QPixmap Image(int index) const {
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : QPixmap();
  }

 private:
  QSize size_;
  std::vector<QPixmap> images_;
};

}  // namespace lwb
