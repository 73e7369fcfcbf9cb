#pragma once
// The plug-in's language, fixed when the host asks for the effect's description.

extern bool gES;

// The Spanish text when the plug-in speaks Spanish, else the English one.
inline const char* tr(const char* en, const char* es) { return gES ? es : en; }
