#pragma once

// The shop catalogue document ("Media/Metadata/shop.json": groups of
// categories of items with their price entries) read into the records the
// shop and reward screens use: the packs, offers and unlock items the
// document holds. It is read by the shop catalogue's own reader
// (ShoppingCatalogue::Build), so the screens see exactly what the catalogue
// holds: incomplete groups and categories are skipped, a value of the wrong
// kind counts as absent, numbers are held to their fields.

#include "ShopScreenServices.h"

#include <cstddef>
#include <deque>
#include <string>

struct TavDictionaryEntry;

namespace ShopCatalogueDocument {

struct Catalogue {
    std::deque<ShopView::Item> items;          // catalogue order
    std::deque<ShopView::Category> categories; // groups in order, each by display order; items point into `items`
};

// Reads the document. False (the catalogue left empty, the reason in
// outError) for text that is not a JSON object with a "categories" array.
bool Read(const char* text, size_t size, Catalogue* outCatalogue, std::string* outError);
// The same from a file of the bundle.
bool Load(const char* path, Catalogue* outCatalogue, std::string* outError);
// The same from a document already read.
bool ReadDocument(const TavDictionaryEntry* root, Catalogue* outCatalogue, std::string* outError);

// The item and category of that identifier (the first in catalogue order), or null.
const ShopView::Item* FindItem(const Catalogue& catalogue, const char* id);
const ShopView::Category* FindCategory(const Catalogue& catalogue, const char* name);

} // namespace ShopCatalogueDocument
