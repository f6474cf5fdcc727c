#pragma once

// What the services share: storage data files and JSON string escaping.
//
// A storage data file is one marker byte followed by the content: 10 for the
// plain content (no storage key), 20 for content passed through the keyed
// transform. Saving goes through the engine's crash-consistent save: the bytes
// go to a temporary file beside the target, are synced and renamed over it,
// so a crash or a full disk leaves the previous file byte for byte.

#include <cstdint>

class TavStringT;

namespace TavSvcsCommon {

// Writes the marker and the data to the engine path ("DOCUMENTS:..." or a
// platform path). With a non-empty storage key the keyed transform is needed,
// which this build does not carry: the call refuses (false) and writes
// nothing. True when every byte was written and the file replaced the old one.
bool StorageDataSave(const char* path, const void* data, uint32_t size, const TavStringT& storageKey);

// Reads a storage data file. Marker 10: the content after the marker, in a
// buffer (memory id "TavSvcsCommon", 16-byte aligned) that ends with a NUL
// byte not counted in the size. Any other marker, marker 20 (no keyed
// transform here), a missing or unreadable file: data null, size 0, false.
// The out values are always written. Free the data with StorageDataFree.
bool StorageDataLoad(const char* path, void** outData, uint32_t* outSize, const TavStringT& storageKey);
// Null is ignored.
void StorageDataFree(void* data);

// JSON string escaping of UTF-8 text: "\b", "\t", "\n", "\f", "\r", "\"",
// "\/" and "\\"; the other control characters as "\u00XX" (raw they would
// make the text unreadable); every other code point unchanged. Replaces `out`.
void EscapeJSONString(const TavStringT& input, TavStringT& out);

} // namespace TavSvcsCommon
