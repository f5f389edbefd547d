// XML files of the waypoint and airspace formats: loading with the errors
// the readers raise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xml/UXmlLib.h"

// Loads bytes into doc. A text that is no well-formed XML raises EParseError
// naming source, the line of the fault and that line.
void LoadXmlSource(XMLDocumentCT &doc, std::string_view bytes, const std::string &source);

// The same into a plain document, which keeps the source offsets of its
// nodes for NodeLine.
void LoadXmlSource(pugi::xml_document &doc, std::string_view bytes, const std::string &source);

// The 1-based line of a node of a document loaded from bytes by the plain
// LoadXmlSource, and that line; 0 and an empty line when unknown.
std::size_t NodeLine(std::string_view bytes, pugi::xml_node node, std::string_view &line);

// The 1-based line of the byte at offset, and that line without its end.
std::size_t LineAtOffset(std::string_view text, std::size_t offset, std::string_view &line);
