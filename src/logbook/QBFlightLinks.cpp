/*
 * Answers the flight side's questions about places, pilots and gliders from an open log book: most
 * methods hand the held log book to the free functions of the same name, while PlaceInfo reads the
 * place table itself by record number.
 */
#include "logbook/QBFlightLinks.h"

#include "logbook/QBPlaceModel.h"
#include "logbook/QBRecordModels.h"

int qbLogBookLinksT::FindNearestPlace(double lon, double lat, double radiusKm) {
  return ::FindNearestPlace(logBook_, lon, lat, radiusKm);
}

std::optional<flPlaceInfoT> qbLogBookLinksT::PlaceInfo(int placeNr) {
  db::Table &t = logBook_.tbPlace;
  if (placeNr < 1 || !t.Active()) return std::nullopt;
  // Switches to the number index only when another is set; a number below 1, a closed table or a
  // missing record gives no info.
  if (t.IndexName() != "IXNR") t.SetIndexName("IXNR");
  if (!t.FindKey({db::Value(placeNr)})) return std::nullopt;
  flPlaceInfoT info;
  info.lon = t.FieldByName("PLLONGI").AsFloat();
  info.lat = t.FieldByName("PLLATI").AsFloat();
  info.elevation = static_cast<int>(t.FieldByName("PLELEV").AsInteger());
  return info;
}

std::string qbLogBookLinksT::GetPlaceText(int placeNr, int altitude, int detail) {
  return ::GetPlaceText(logBook_, placeNr, altitude, detail);
}

std::string qbLogBookLinksT::GetPilotText(int pilotNr, bool nameOnly) {
  return ::GetPilotText(logBook_, pilotNr, nameOnly);
}

std::string qbLogBookLinksT::GetGliderText(int gliderNr, bool nameOnly) {
  return ::GetGliderText(logBook_, gliderNr, nameOnly);
}
