// The words stock items are made of: the product lines a hardware store
// keeps, each with its type, its code prefix and the parts of a description.
#pragma once

#include <span>
#include <string_view>

namespace stockgen {

struct Product {
  std::string_view Name;                    // "BOLT HEX"
  std::string_view Unit;                    // "PCS", "BOX", "KG", "M", "L", ...
  std::span<const std::string_view> Sizes;  // "M8X40", "M10X50", ...
};

struct ProductLine {
  std::string_view Type;        // at most 8 characters
  std::string_view CodePrefix;  // 2 or 3 letters, before "-" and 5 digits
  int Weight;                   // share of the items, relative to the others
  std::span<const Product> Products;
  std::span<const std::string_view> Finishes;  // "" stands for none
  // "PAINT ENAMEL WHITE 1L" rather than "BOLT HEX M8X40 ZINC".
  bool FinishBeforeSize;
};

// What the weights of all the lines add up to.
inline constexpr int kTotalWeight = 1000;

// Every line the store keeps; weights sum to kTotalWeight.
std::span<const ProductLine> ProductLines();

// Words a clerk adds to a description that is already long enough; whatever
// runs past the 30th character is cut off, as data entry did.
std::span<const std::string_view> DescriptionRemarks();

}  // namespace stockgen
