#include "util/UPrtPrevModel.h"

#include <algorithm>


namespace {
// a x b / c rounded to the nearest (Windows MulDiv); -1 for c = 0.
int Mul(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long h = (c < 0 ? -c : c) / 2;
  return static_cast<int>((p >= 0 ? p + h : p - h) / c);
}
}  // namespace

void printPreviewModelT::SetDocument(int pageCount, int paperWidth, int paperHeight, bool portrait) {
  pageCount_ = std::max(0, pageCount);
  paperW_ = paperWidth > 0 ? paperWidth : 2100;
  paperH_ = paperHeight > 0 ? paperHeight : 2970;
  portrait_ = portrait;
  page_ = std::clamp(page_, 1, std::max(1, pageCount_));
}

void printPreviewModelT::Layout(int clientW, int clientH) {
  zoom_ = 0;
  int height = std::max(1, clientH - 8);
  int width = std::max(1, Mul(paperW_, height, paperH_));
  if (!TwoPages()) {
    if (clientW < width + 8) {
      width = std::max(1, clientW - 8);
      height = std::max(1, Mul(paperH_, width, paperW_));
    }
    box1_ = {(clientW - width - 8) / 2 + 4, (clientH - height - 8) / 2 + 4, width, height};
    box2_ = {};
    return;
  }
  if (clientW < 2 * width + 12) {
    width = std::max(1, (clientW - 12) / 2);
    height = std::max(1, Mul(paperH_, width, paperW_));
  }
  box1_ = {(clientW - 2 * width - 12) / 2 + 4, (clientH - height - 8) / 2 + 4, width, height};
  box2_ = {box1_.Left + width + 4, box1_.Top, width, height};
}

void printPreviewModelT::Scale(int num, int den) {
  auto scale = [&](previewBoxT &b) {
    b.Width = std::max(1, Mul(b.Width, num, den));
    b.Height = std::max(1, Mul(b.Height, num, den));
  };
  scale(box1_);
  box1_.Left = std::max(4, box1_.Left);
  box1_.Top = std::max(4, box1_.Top);
  if (box2_.Width > 0) {
    scale(box2_);
    box2_.Left = box1_.Left + box1_.Width + 4;
    box2_.Top = box1_.Top;
  }
}

bool printPreviewModelT::ZoomIn() {
  if (!CanZoomIn()) return false;
  ++zoom_;
  Scale(3, 2);
  return true;
}

bool printPreviewModelT::ZoomOut() {
  if (!CanZoomOut()) return false;
  --zoom_;
  Scale(2, 3);
  return true;
}

int printPreviewModelT::AreaWidth() const {
  const previewBoxT &last = box2_.Width > 0 ? box2_ : box1_;
  return last.Left + last.Width + 4;
}

int printPreviewModelT::AreaHeight() const { return box1_.Top + box1_.Height + 4; }

void printPreviewModelT::Prev() {
  if (CanPrev()) --page_;
}
void printPreviewModelT::Next() {
  if (CanNext()) ++page_;
}
void printPreviewModelT::SetPage(int page) { page_ = std::clamp(page, 1, std::max(1, pageCount_)); }

std::string printPreviewModelT::Caption(const std::string &title, int page, int second) const {
  std::string s = title + " - " + std::to_string(page);
  if (second > 0) s += "," + std::to_string(second);
  return s + "/" + std::to_string(pageCount_);
}
