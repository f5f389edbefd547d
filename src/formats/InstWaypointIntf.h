// A waypoint as the place dialog reads and writes it. The waypoint class of
// the waypoint lists (formats/FInstWaypoints.h) implements it; the log book's
// place dialog takes it through instruments/FInstLogBook.h.
#pragma once

#include <string>

class InstWaypointIntf {
 public:
  virtual ~InstWaypointIntf() = default;
  virtual std::string Name() const = 0;
  virtual int Altitude() const = 0;  // metres
  virtual double Longitude() const = 0;
  virtual double Latitude() const = 0;
  virtual void SetName(const std::string &name) = 0;
  virtual void SetAltitude(int metres) = 0;
  virtual void SetLongitude(double lon) = 0;
  virtual void SetLatitude(double lat) = 0;
  // Makes the short id anew from the waypoint's name.
  virtual void MakeId() = 0;
};
