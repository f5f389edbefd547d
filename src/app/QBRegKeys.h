// Names of every settings key, section and value of Quillbar, including
// those it shares with the database converter (Desktop\DataDir,
// Desktop\Database) and with the contest tool (the tool's key and the
// window places that Quillbar writes before it starts the tool).
//
// Keys are written the Windows way ("\" between names); the registry
// stand-in (platform/config/RegistryStore.h) maps them to files.
#pragma once

namespace qbreg {

// ---- Keys -----------------------------------------------------------------
inline constexpr const char kKeyQuillbar[] = "Software\\Velmar\\Quillbar";
inline constexpr const char kKeyHollowmap[] = "Software\\Pennwick\\Hollowmap";
// Dialog folders and filters of the instrument documents (below kKeyQuillbar).
inline constexpr const char kKeyVarioWaypoints[] = "Software\\Velmar\\Quillbar\\Vario\\Waypoints";
inline constexpr const char kKeyVarioAirspaces[] = "Software\\Velmar\\Quillbar\\Vario\\Airspaces";
inline constexpr const char kKeyVarioService[] = "Software\\Velmar\\Quillbar\\Vario\\Service";

// ---- Values of the program key itself (section "") ------------------------
inline constexpr const char kSecRoot[] = "";
inline constexpr const char kValEdition[] = "Edition";  // 1: second brand
inline constexpr const char kValVersion[] = "Version";  // copied from the machine's key

// ---- Sections -------------------------------------------------------------
inline constexpr const char kSecDesktop[] = "Desktop";
inline constexpr const char kSecUnits[] = "Units";
inline constexpr const char kSecDefault[] = "Default";
inline constexpr const char kSecScales[] = "Scales";
inline constexpr const char kSecVario[] = "Vario";
inline constexpr const char kSecOlc[] = "OLC";
inline constexpr const char kSecGoogleEarth[] = "GoogleEarth";
inline constexpr const char kSecPolareFilter[] = "PolareFilter";
inline constexpr const char kSecDatabase[] = "Database";
inline constexpr const char kSecPageLayout[] = "PageLayout";
inline constexpr const char kSecFlightList[] = "FlightList";
inline constexpr const char kSecFlightDisp[] = "FlightDisp";
inline constexpr const char kSecPolarDisp[] = "PolarDisp";
// The device of a COM number, overriding the port table: value "COM3" =
// "/dev/ttyUSB0" (platform/serial/UComPortTable.h).
inline constexpr const char kSecPorts[] = "Ports";

// ---- Desktop --------------------------------------------------------------
inline constexpr const char kValLanguageDll[] = "Language_DLL";
inline constexpr const char kValSpeedBar[] = "SpeedBar";
inline constexpr const char kValIconSize[] = "IconSize";
inline constexpr const char kValStatusLine[] = "StatusLine";
inline constexpr const char kValDataDir[] = "DataDir";      // shared with the converter
inline constexpr const char kValDatabase[] = "Database";    // shared with the converter
inline constexpr const char kValConfigDir[] = "ConfigDir";
inline constexpr const char kValFlightDir[] = "FlightDir";
inline constexpr const char kValFullScreen[] = "FullScreen";
inline constexpr const char kValWindow[] = "Window";
inline constexpr const char kValRecentDatabase[] = "Database";  // + 1..4: "Database1"
inline constexpr int kRecentDatabaseCount = 4;
inline constexpr const char kValImportDir[] = "ImportDir";
inline constexpr const char kValExportDir[] = "ExportDir";

// ---- Units ----------------------------------------------------------------
inline constexpr const char kValUnitAlti[] = "Alti";
inline constexpr const char kValUnitVario[] = "Vario";
inline constexpr const char kValUnitDist[] = "Dist";
inline constexpr const char kValUnitSpeed[] = "Speed";
inline constexpr const char kValUnitTemp[] = "Temp";
inline constexpr const char kValUnitCoord[] = "Coord";
inline constexpr const char kValUnitDate[] = "Date";

// ---- Default --------------------------------------------------------------
inline constexpr const char kValDefCntry[] = "DefCntry";
inline constexpr const char kValStartPlace[] = "StartPlace";
inline constexpr const char kValLandingPlace[] = "LandingPlace";
inline constexpr const char kValDefaultBounds[] = "Bounds";  // place dialog's map area

// ---- Scales ---------------------------------------------------------------
inline constexpr const char kValScaleAlti[] = "Alti";
inline constexpr const char kValScaleVario[] = "Vario";
inline constexpr const char kValScaleSpeed[] = "Speed";
inline constexpr const char kValScaleTemp[] = "Temp";
inline constexpr const char kValScaleTime[] = "Time";
inline constexpr const char kValScalePolVario[] = "PolVario";
inline constexpr const char kValScalePolSpeed[] = "PolSpeed";
inline constexpr const char kValScaleRatio[] = "Ratio";

// ---- Vario (the instrument) -----------------------------------------------
inline constexpr const char kValVarioType[] = "Type";
inline constexpr const char kValComPort[] = "ComPort";
inline constexpr const char kValHandShake[] = "HandShake";
inline constexpr const char kValMonitor[] = "Monitor";
inline constexpr const char kValBufferSize[] = "BufferSize";
inline constexpr const char kValCharTimeout[] = "CharTimeout";
inline constexpr const char kValFuncTimeout[] = "FuncTimeout";
inline constexpr const char kValSendDelay[] = "SendDelay";
inline constexpr const char kValCfgFilePrefix[] = "CfgFile";  // + model name: last settings file
// In kKeyVarioWaypoints, kKeyVarioAirspaces, kKeyVarioService:
inline constexpr const char kValOpenDir[] = "OpenDir";
inline constexpr const char kValOpenFilter[] = "OpenFilter";
inline constexpr const char kValSaveDir[] = "SaveDir";
inline constexpr const char kValSaveFilter[] = "SaveFilter";

// ---- OLC, GoogleEarth -----------------------------------------------------
inline constexpr const char kValOlcMode[] = "Mode";
inline constexpr const char kValOlcCode[] = "Code";
inline constexpr const char kValGoogleEarthTrack[] = "track";

// ---- PolareFilter ---------------------------------------------------------
inline constexpr const char kValFilterSpeed[] = "Speed";
inline constexpr const char kValFilterVario[] = "Vario";
inline constexpr const char kValFilterRatio[] = "Ratio";
inline constexpr const char kValFilterElim[] = "Elim";

// ---- Database (the database window) ---------------------------------------
inline constexpr const char kValDbFont[] = "Font";
inline constexpr const char kValDbMap[] = "Map";
inline constexpr const char kValDbBounds[] = "Bounds";
// One subkey per grid ("Database\dgFlight"), holding:
inline constexpr const char kGridFlight[] = "dgFlight";
inline constexpr const char kGridPlace[] = "dgPlace";
inline constexpr const char kGridCntry[] = "dgCntry";
inline constexpr const char kGridPilot[] = "dgPilot";
inline constexpr const char kGridGlider[] = "dgGlider";
inline constexpr const char kGridPolar[] = "dgPolar";
inline constexpr const char kValRecNr[] = "recNr";
inline constexpr const char kValFilter[] = "filter";  // dgFlight and dgPlace
inline constexpr const char kKeyColumnFormat[] = "Col%d";  // one subkey per column position
inline constexpr const char kValColField[] = "Field";
inline constexpr const char kValColIndex[] = "Index";
inline constexpr const char kValColSort[] = "Sort";
inline constexpr const char kValColWidth[] = "Width";
inline constexpr const char kValColVisible[] = "Visible";

// ---- PageLayout -----------------------------------------------------------
inline constexpr const char kValDBFont[] = "DBFont";
inline constexpr const char kValDBFontSize[] = "DBFontSize";
inline constexpr const char kValFLFont[] = "FLFont";
inline constexpr const char kValFLFontSize[] = "FLFontSize";
inline constexpr const char kValMargins[] = "Margins";
inline constexpr const char kValDBDefault[] = "DBDefault";
inline constexpr const char kValDBFlight[] = "DBFlight";
inline constexpr const char kValDBPlace[] = "DBPlace";
inline constexpr const char kValFLPrint[] = "FLPrint";

// ---- FlightList, FlightDisp, PolarDisp ------------------------------------
inline constexpr const char kValFont[] = "Font";
inline constexpr const char kValFilterMode[] = "FilterMode";  // FlightDisp, read only

// ---- The contest tool's key (kKeyHollowmap), written by Quillbar ----------
inline constexpr const char kValOlcPosition[] = "position";        // "%d %d %d %d"
inline constexpr const char kValOlcTaskPosition[] = "tskposition";  // "%d %d %d %d"
inline constexpr const char kValOlcOptionDlg[] = "optiondlg";      // "%d %d"
inline constexpr const char kValOlcParamDlg[] = "paramdlg";        // "%d %d"

}  // namespace qbreg
