// The place map: a panel that a host (the database window's place page,
// the place dialog) shows in place of its place grid. It draws the places
// of the host's list inside an area, selects a place by click and moves
// the host's list to it, zooms (buttons, drag, Shift and Ctrl clicks),
// pans, goes back to earlier areas, copies itself as a bitmap and prints
// itself on one page. The course planner lives on it: route points dragged
// from the route symbol onto the map, a tool window with the table of
// legs, and the export of the course as a route.
//
// The map's logic is in logbook/QBPlMapModel.h and QBCourseModel.h, its
// drawing in QBPlMapDraw.h; this panel holds controls and the mouse.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "logbook/QBCourseModel.h"
#include "logbook/QBPlMapModel.h"
#include "util/UPrtTarget.h"

class TDbGrid;
class TXPaintBox;
class TXToolWin;
class wxButton;
class wxGrid;
class wxMenu;
class wxStaticText;
class wxToggleButton;

class TfrmPlMap : public wxPanel, public printTargetIntf {
 public:
  // What the host lends the map: its place list (the map reads its
  // statement), its grid (follows the list), the double click of its grid
  // and the popup menu of its grid (both optional).
  struct hostT {
    qbDbListT *List = nullptr;
    TDbGrid *Grid = nullptr;
    std::function<void()> DoubleClick;
    std::function<std::unique_ptr<wxMenu>()> Popup;
    // After the map moved the list (the host loads the place); and whether
    // the list may move now (a host editing a record keeps it).
    std::function<void()> ListMoved;
    std::function<bool()> Locked;
  };

  TfrmPlMap(wxWindow *parent, db::Database &database, hostT host);
  ~TfrmPlMap() override;

  // Reads the list's places inside the area again and repaints; while
  // hidden only marks the refresh as pending (done at the next show).
  // An engine error is passed on; the map stays as drawn.
  void RefreshMap();
  // Selects a place: the host's list moves to it, the area shifts (size
  // kept) when it lies outside. Only the two highlights repaint otherwise.
  void SetActual(long long value);
  long long Actual() const { return model_.Actual; }
  // The place under a pixel of the map; null when none.
  const plMapPlaceT *PlaceAt(int x, int y) const { return model_.PlaceAt(x, y); }
  // The area (pushes the old one for Undo) and a refresh.
  void SetCoordBounds(double west, double south, double east, double north);
  void GetCoordBounds(double &west, double &south, double &east, double &north) const;
  // Zooms to the smallest area that holds the screen rectangle.
  void SetDispBounds(int left, int top, int right, int bottom);

  // Buttons.
  void ZoomWorld();
  void ZoomAll();
  void ZoomBy(double factor);
  void PanBy(int dx, int dy);
  void UndoArea();

  // Forgets the host's list (its log book closes): nothing is read again.
  void Detach() { host_ = hostT{}; }

  // Shows or hides the map. Showing selects the list's current place;
  // hiding moves the list back to the place selected on the map.
  bool Show(bool show = true) override;

  // The map as a bitmap on the clipboard; false when it cannot be opened.
  bool CopyToClipboard();
  // Prepare (one page, the title) and render (header, the map clipped to
  // the printable area, the route table when its window shows, footer).
  void Print(int phase, printerT &printer) override;

  // The course planner.
  void SetRouteMode(bool on);
  bool RouteMode() const { return routeMode_; }
  courseT &Course() { return course_; }
  // Drops on the map at a pixel: the symbol appends a new point, a point
  // moves; either snaps to a place there. Drops of a point on the tool
  // window or the symbol remove it.
  routePointT &DropNewPoint(int x, int y);
  void DropPoint(routePointT &point, int x, int y);
  void RemovePoint(routePointT &point);
  void SetClosedCourse(bool closed);
  // Recomputes the tool window's table and repaints. The tool window shows
  // while the route button is down, the course has points and the user can
  // see the map (not while another tab or page covers it).
  void DoOnRouteChange();
  bool RouteWindowWanted() const;
  // Shows or hides the tool window as the map's visibility changed.
  void UpdateRouteWindow();
  // Saves the course as a route; false when nothing was saved.
  bool DoOnRouteExport();

  // For tests and the hosts.
  plMapModelT &Model() { return model_; }
  TXPaintBox *PaintBox() const { return pbx_; }
  TXToolWin *RouteWindow() const { return twRoute_; }
  wxGrid *RouteGrid() const { return grRoute_; }
  wxWindow *RouteSymbol() const { return symbol_; }
  wxStaticText *StatusText() const { return status_; }
  // The menu of the tool window (built afresh).
  std::unique_ptr<wxMenu> BuildRouteMenu();
  // The mouse on the map as the events give it.
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y, bool shift, bool ctrl);
  void DoubleClick();
  // The rubber band while a drag is under way (empty otherwise).
  wxRect DragRect() const { return dragging_ ? drag_ : wxRect(); }

  enum : int { idClosed = wxID_HIGHEST + 1400, idOpen, idExport };

 private:
  void BuildControls();
  void PaintMap(wxDC &dc);
  void InvalidateCache();
  void InvalidateHighlight();
  void StatusAt(int x, int y);
  void ApplyArea(const plAreaT &area);
  void DoOnSize(wxSizeEvent &e);
  void DoOnMouse(wxMouseEvent &e);
  void DoOnSymbolMouse(wxMouseEvent &e);
  void DoOnRouteMenu(wxCommandEvent &e);
  // The drop target of a screen point while a route point or the symbol
  // is dragged: 0 nowhere, 1 the map (pixel in x, y), 2 the tool window or
  // the symbol.
  int DropTarget(const wxPoint &screen, int &x, int &y) const;
  void EndPointDrag(const wxPoint &screen);
  template <class F>
  void Guarded(F &&f);

  hostT host_;
  plMapModelT model_;
  courseT course_;
  bool refreshPending_ = true;
  bool syncing_ = false;  // the map moves the list: the list's echo is ignored
  bool routeMode_ = false;

  // Mouse state: a rubber band, or a route point dragged.
  bool dragging_ = false;
  wxPoint press_;
  wxRect drag_;
  routePointT *dragPoint_ = nullptr;
  bool pointMoved_ = false;
  bool symbolDrag_ = false;

  // The drawn map without the rubber band and the focus frame.
  wxBitmap cache_;
  bool cacheValid_ = false;
  long long cacheActual_ = 0;  // the selected place the cache leaves out

  TXPaintBox *pbx_ = nullptr;
  wxPanel *pnRight_ = nullptr, *pnBottom_ = nullptr;
  wxStaticText *status_ = nullptr;
  wxToggleButton *bnRoute_ = nullptr;
  wxWindow *symbol_ = nullptr;
  TXToolWin *twRoute_ = nullptr;
  wxGrid *grRoute_ = nullptr;
};

// Creates the map inside `panel` (into its sizer, hidden) for a host.
TfrmPlMap *CreatePlaceMap(wxWindow *panel, db::Database &database, TfrmPlMap::hostT host);
