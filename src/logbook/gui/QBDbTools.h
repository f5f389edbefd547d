// Statistics, export, import, pack and backup of the database window: the
// registrations that plug them into the window's command seams and into
// the list printing (the members themselves are TMDIDbase's, in
// QBDbTools.cpp).
#pragma once

// Registers Export and Import as the window's commands and the statistics
// grid as the flight list's first printed page.
void RegisterDbTools();
