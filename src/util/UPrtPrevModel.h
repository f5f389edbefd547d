// What the print preview decides without drawing: the place of its one or
// two page boxes in the scroll box, zoom, navigation, the enabled commands
// and the caption.
#pragma once

#include <string>

struct previewBoxT {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const previewBoxT &) const = default;
};

class printPreviewModelT {
 public:
  static constexpr int kMaxZoom = 5;

  // The document and the paper (0.1 mm) as the printer object has them.
  void SetDocument(int pageCount, int paperWidth, int paperHeight, bool portrait);
  // Lays the boxes out for a scroll box of `clientW` x `clientH` pixels;
  // the zoom returns to 0.
  void Layout(int clientW, int clientH);

  // Two boxes: portrait paper, more than one page, and double view on.
  bool TwoPages() const { return doubleView_ && portrait_ && pageCount_ > 1; }
  void ToggleDouble() { doubleView_ = !doubleView_; }
  bool DoubleView() const { return doubleView_; }

  // The boxes at the current zoom (box 2 only with two pages).
  const previewBoxT &Box1() const { return box1_; }
  const previewBoxT &Box2() const { return box2_; }
  // The scroll area that holds the zoomed boxes.
  int AreaWidth() const;
  int AreaHeight() const;

  // Navigation of the first shown page within 1..PageCount (1 when none).
  void Prev();
  void Next();
  void First() { page_ = 1; }
  void Last() { page_ = pageCount_ > 0 ? pageCount_ : 1; }
  void SetPage(int page);
  int Page() const { return page_; }
  // The second box's page; 0 when it shows none (beyond the last page).
  int SecondPage() const { return TwoPages() && page_ + 1 <= pageCount_ ? page_ + 1 : 0; }

  // Zoom levels 0..5: in multiplies both boxes by 3/2, out by 2/3.
  bool ZoomIn();
  bool ZoomOut();
  int Zoom() const { return zoom_; }

  bool CanPrint() const { return pageCount_ > 0; }
  bool CanPrev() const { return page_ > 1; }
  bool CanNext() const { return page_ < pageCount_; }
  bool CanDouble() const { return pageCount_ > 1; }
  bool CanZoomIn() const { return zoom_ < kMaxZoom; }
  bool CanZoomOut() const { return zoom_ > 0; }

  // "Title - 3/7", "Title - 3,4/7" while the second box paints.
  std::string Caption(const std::string &title, int page, int second) const;
  int PageCount() const { return pageCount_; }

 private:
  void Scale(int num, int den);
  int pageCount_ = 0;
  int paperW_ = 2100, paperH_ = 2970;
  bool portrait_ = true;
  bool doubleView_ = true;
  int page_ = 1;
  int zoom_ = 0;
  previewBoxT box1_, box2_;
};
