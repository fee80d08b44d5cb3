#include "tools/stockgen/item_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include "tools/stockgen/random_source.h"
#include "tools/stockgen/vocabulary.h"

namespace stockgen {
namespace {

// Shares of a thousand.
constexpr int kLowercaseType = 10;
constexpr int kCapitalisedType = 5;
constexpr int kRepeatedCode = 4;
constexpr int kEmptyDescription = 10;
constexpr int kRemarkedDescription = 40;
constexpr int kIdleItem = 150;
constexpr int kNoHistory = 250;
constexpr int kFullHistory = 60;
constexpr int kClearedSlot = 20;
constexpr int kOversold = 80;

// How often each code appears in a history, in thousandths.
struct MovementShare {
  Movement Kind;
  int PerMille;
};
constexpr MovementShare kMovementShares[] = {
    {Movement::kReceived, 340},   {Movement::kDistributed, 340}, {Movement::kReturned, 80},
    {Movement::kTransferred, 70}, {Movement::kAdjusted, 60},     {Movement::kTakeIn, 45},
    {Movement::kTakeOut, 45},     {Movement::kTakeInSlip, 10},   {Movement::kTakeOutSlip, 10},
};

bool IsMeasured(std::string_view unit) { return unit == "KG" || unit == "M" || unit == "L"; }

class ItemGenerator {
 public:
  explicit ItemGenerator(uint64_t seed) : random_(seed) {}

  StockItem Next() {
    const ProductLine& line = PickLine();
    const Product& product = random_.Pick(line.Products);
    StockItem item;
    item.Code = MakeCode(line);
    item.Description = MakeDescription(line, product);
    item.Type = MakeType(line);
    item.Unit = std::string(product.Unit);
    if (!random_.Chance(kIdleItem)) {
      FillMovements(item);
      FillQuantities(item, IsMeasured(product.Unit));
    }
    return item;
  }

 private:
  const ProductLine& PickLine() {
    int ticket = static_cast<int>(random_.Below(kTotalWeight));
    for (const ProductLine& line : ProductLines()) {
      if (ticket < line.Weight) return line;
      ticket -= line.Weight;
    }
    return ProductLines().back();
  }

  std::string MakeCode(const ProductLine& line) {
    if (!issued_.empty() && random_.Chance(kRepeatedCode)) {
      return issued_[random_.Below(static_cast<uint32_t>(issued_.size()))];
    }
    // Codes are meant to be unique, but a clerk could reuse one; after a few
    // taken numbers in a row we let the repeat stand rather than loop on.
    std::string code;
    for (int attempt = 0; attempt < 8; ++attempt) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%05lld",
                    static_cast<long long>(random_.Between(10000, 99999)));
      code = std::string(line.CodePrefix) + "-" + digits;
      if (inUse_.insert(code).second) break;
    }
    issued_.push_back(code);
    return code;
  }

  std::string MakeDescription(const ProductLine& line, const Product& product) {
    if (random_.Chance(kEmptyDescription)) return "";
    const std::string_view size = random_.Pick(product.Sizes);
    const std::string_view finish = random_.Pick(line.Finishes);
    std::string text(product.Name);
    auto append = [&text](std::string_view word) {
      if (!word.empty()) (text += ' ') += word;
    };
    append(line.FinishBeforeSize ? finish : size);
    append(line.FinishBeforeSize ? size : finish);
    if (random_.Chance(kRemarkedDescription)) append(random_.Pick(DescriptionRemarks()));
    if (text.size() > layout::kDescriptionCapacity) text.resize(layout::kDescriptionCapacity);
    // A cut may end on a blank, which a key would keep; a clerk would not.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  std::string MakeType(const ProductLine& line) {
    std::string type(line.Type);
    const uint32_t slip = random_.Below(1000);
    if (slip < kLowercaseType + kCapitalisedType) {
      const size_t from = slip < kLowercaseType ? 0 : 1;  // "hardware" or "Hardware"
      for (size_t i = from; i < type.size(); ++i) {
        type[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(type[i])));
      }
    }
    return type;
  }

  Movement PickMovement() {
    if (random_.Chance(kClearedSlot)) return Movement::kNone;
    int ticket = static_cast<int>(random_.Below(1000));
    for (const MovementShare& share : kMovementShares) {
      if (ticket < share.PerMille) return share.Kind;
      ticket -= share.PerMille;
    }
    return Movement::kReceived;
  }

  void FillMovements(StockItem& item) {
    int used = 0;
    if (random_.Chance(kFullHistory)) {
      used = layout::kMovementCodeCount;
    } else if (!random_.Chance(kNoHistory)) {
      used = static_cast<int>(random_.Between(1, layout::kMovementCodeCount - 1));
    }
    for (int slot = 0; slot < used; ++slot) item.Movements[slot] = PickMovement();
  }

  // lo..hi whole units, plus hundredths when the unit is measured rather than
  // counted: quarters mostly, as scales and tapes are read, sometimes any.
  Hundredths Amount(int64_t lo, int64_t hi, bool measured) {
    Hundredths value = random_.Between(lo, hi) * 100;
    if (measured)
      value += random_.Chance(500) ? 25 * random_.Between(0, 3) : random_.Between(0, 99);
    return value;
  }

  // The chances here are shares of a thousand too. Distribution usually stays
  // within what came in, but the odd item is oversold and ends up negative.
  void FillQuantities(StockItem& item, bool measured) {
    if (random_.Chance(700)) {
      item.BeginQty =
          random_.Chance(50) ? random_.Between(10, 50) * 100 * 100 : Amount(0, 500, measured);
    }
    if (random_.Chance(550)) item.NetRecvdQty = Amount(1, 400, measured);
    const Hundredths available = item.BeginQty + item.NetRecvdQty;
    if (random_.Chance(600)) {
      const int64_t most = random_.Chance(kOversold) ? available / 100 + 40 : available / 100;
      item.NetDistQty = Amount(0, std::max<int64_t>(most, 1), measured);
    }
    if (random_.Chance(100)) item.RetDistQty = Amount(1, 20, measured);
    if (random_.Chance(60)) item.RetRecvQty = Amount(1, 20, measured);
    if (random_.Chance(item.HasStockTake() ? 800 : 30)) {
      item.NetAdjustQty = Amount(1, 30, measured) * (random_.Chance(500) ? -1 : 1);
    }
    SpreadOnHand(item, item.BeginQty + item.NetRecvdQty - item.NetDistQty + item.RetDistQty -
                           item.RetRecvQty + item.NetAdjustQty);
  }

  // The parts are bins or locations: most stock sits in the first, some is
  // spread over others, and now and then a bin runs negative against another.
  void SpreadOnHand(StockItem& item, Hundredths total) {
    auto& parts = item.OnHandParts;
    const uint32_t layoutPick = random_.Below(1000);
    if (layoutPick < 700) {
      parts[0] = total;
    } else if (layoutPick < 950) {
      const int other = static_cast<int>(random_.Between(1, layout::kOnHandPartCount - 1));
      parts[other] = random_.Between(-5, 60) * 100;
      parts[0] = total - parts[other];
    } else {
      int64_t left = total;
      for (int part = layout::kOnHandPartCount - 1; part > 0;
           part -= static_cast<int>(random_.Between(2, 4))) {
        parts[part] = random_.Between(0, 30) * 100 + (random_.Chance(300) ? 50 : 0);
        left -= parts[part];
      }
      parts[0] = left;
    }
  }

  RandomSource random_;
  std::unordered_set<std::string> inUse_;
  std::vector<std::string> issued_;
};

}  // namespace

std::vector<StockItem> GenerateItems(int64_t count, uint64_t seed) {
  ItemGenerator generator(seed);
  std::vector<StockItem> items;
  items.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
  for (int64_t i = 0; i < count; ++i) items.push_back(generator.Next());
  return items;
}

}  // namespace stockgen
