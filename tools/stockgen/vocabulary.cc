/*
 * Constant tables from which stock descriptions are put together. Lists of sizes feed the
 * products, which refer to them by span; kLines then joins a line's products to its finishes,
 * type, code prefix and weight. The two accessors hand out spans over these tables, which have
 * static storage and so stay valid for the whole run. Order counts as well as content: a draw
 * picks by position, so moving or inserting a word changes what a seed yields.
 */
#include "tools/stockgen/vocabulary.h"

#include <string_view>

namespace stockgen {
namespace {

using Words = std::string_view[];

// Descriptions are in the printer's code page, where 0xAB is the half sign:
// it also gives keys that sort differently as signed and as unsigned bytes.
#define HALF "\xAB"

// For products without sizes. It holds one blank rather than nothing, because RandomSource::Pick
// on an empty span would still read element 0.
constexpr std::string_view kNone[] = {""};

// Words has no bound, so a list takes its length from its initializer and the spans made from it
// follow; adding a size needs no count changed.
constexpr Words kHingeSizes = {"75MM", "90MM", "100MM"};
constexpr Words kBracketSizes = {"100MM", "150MM", "200MM", "300MM"};
// Shared by four products below, so a size added here is added to all four.
constexpr Words kSmallHardwareSizes = {"25MM", "32MM", "40MM", "50MM"};
constexpr Words kChainSizes = {"3MM", "5MM", "6MM", "8MM"};
constexpr Words kRunnerSizes = {"300MM", "400MM", "450MM", "500MM"};
constexpr Product kHardware[] = {
    {"HINGE BUTT", "PAIR", kHingeSizes},
    {"HASP AND STAPLE", "PCS", kSmallHardwareSizes},
    {"HOOK CUP", "BOX", kSmallHardwareSizes},
    {"BRACKET SHELF", "PCS", kBracketSizes},
    {"CATCH MAGNETIC", "PCS", kSmallHardwareSizes},
    {"LATCH GATE", "PCS", kBracketSizes},
    {"CHAIN PROOF COIL", "M", kChainSizes},
    {"PADLOCK LAMINATED", "PCS", kSmallHardwareSizes},
    {"HANDLE LEVER DOOR", "SET", kNone},
    {"RUNNER DRAWER", "PAIR", kRunnerSizes},
};
// The blank is a choice like the others: in an even draw, one time in seven no finish is named.
constexpr Words kHardwareFinishes = {"ZINC", "BRASS", "CHROME", "BLACK", "GALV", "SS", ""};

constexpr Words kBoltSizes = {"M6X20", "M8X40", "M10X50", "M12X80", "M16X100"};
// The washers use this list as well, so nuts and washers stay matched in thread size.
constexpr Words kNutSizes = {"M6", "M8", "M10", "M12", "M16"};
constexpr Words kScrewSizes = {"6GX25", "8GX25", "8GX40", "10GX50", "14GX75"};
constexpr Words kAnchorSizes = {"M8X65", "M10X75", "M12X100"};
constexpr Words kRivetSizes = {"3.2X8", "4X12", "4.8X16"};
constexpr Words kNailSizes = {"50X2.8", "75X3.15", "100X3.75"};
constexpr Words kRodSizes = {"M6X1M", "M8X1M", "M10X1M", "M12X1M"};
constexpr Product kFasteners[] = {
    {"BOLT HEX", "PCS", kBoltSizes},        {"NUT HEX", "PCS", kNutSizes},
    {"SCREW WOOD CSK", "BOX", kScrewSizes}, {"SCREW SELF TAP", "BOX", kScrewSizes},
    {"WASHER FLAT", "PCS", kNutSizes},      {"WASHER SPRING", "PCS", kNutSizes},
    {"ANCHOR SLEEVE", "PCS", kAnchorSizes}, {"RIVET POP", "BOX", kRivetSizes},
    {"NAIL FLAT HEAD", "KG", kNailSizes},   {"ROD THREADED", "PCS", kRodSizes},
};
// There is no blank here, so a finish drawn for a fastener is always a word. The longest result,
// "SCREW WOOD CSK 14GX75 BRIGHT", has 28 characters and still fits the 30 of a description.
constexpr Words kFastenerFinishes = {"ZINC", "GALV", "SS", "BLACK", "BRIGHT"};

constexpr Words kTinSizes = {"500ML", "1L", "4L", "10L", "20L"};
constexpr Words kBrushSizes = {"25MM", "50MM", "75MM", "100MM"};
constexpr Words kRollerSizes = {"230MM", "270MM"};
constexpr Product kPaint[] = {
    {"PAINT ENAMEL", "L", kTinSizes},      {"PAINT ACRYLIC", "L", kTinSizes},
    {"PAINT GLOSS", "L", kTinSizes},       {"PRIMER", "L", kTinSizes},
    {"UNDERCOAT", "L", kTinSizes},         {"VARNISH", "L", kTinSizes},
    {"STAIN DECK", "L", kTinSizes},        {"THINNERS", "L", kTinSizes},
    {"PAINT FLOOR", "L", kTinSizes},       {"BRUSH PAINT", "PCS", kBrushSizes},
    {"ROLLER COVER", "PCS", kRollerSizes},
};
// These go before the size, as kLines sets FinishBeforeSize for paint alone. "PAINT ENAMEL OXFORD
// BLUE 500ML" is exactly 30 characters; with "PAINT ACRYLIC" it is 31, one more than a description
// holds. Finishes belong to the line and not to a product, so brushes and roller covers share the
// colours.
constexpr Words kPaintColours = {"WHITE", "BLACK", "RED",         "GREY",  "BLUE",
                                 "GREEN", "CREAM", "OXFORD BLUE", "CLEAR", ""};

constexpr Words kCableSizes = {"1.0MM", "1.5MM", "2.5MM", "4MM", "6MM"};
constexpr Words kSwitchSizes = {"10A", "16A"};
constexpr Words kSocketSizes = {"10A", "13A", "15A"};
// Serves the fuses as well as the circuit breakers.
constexpr Words kBreakerSizes = {"6A", "10A", "16A", "20A", "32A"};
constexpr Words kConduitSizes = {"20MM", "25MM", "32MM"};
constexpr Words kInsulationTapeSizes = {"18MMX20M", "19MMX33M"};
// Long names can pass the limit before any remark is added: "CABLE TWIN AND EARTH 1.0MM WHITE" is
// 32 characters against 30.
constexpr Product kElectric[] = {
    {"CABLE TWIN AND EARTH", "M", kCableSizes},
    {"CABLE FLEX 3 CORE", "M", kCableSizes},
    {"SWITCH 1 GANG", "PCS", kSwitchSizes},
    {"SWITCH 2 GANG", "PCS", kSwitchSizes},
    {"SOCKET DOUBLE", "PCS", kSocketSizes},
    {"PLUG TOP", "PCS", kSocketSizes},
    {"FUSE CARTRIDGE", "BOX", kBreakerSizes},
    {"CIRCUIT BREAKER", "PCS", kBreakerSizes},
    {"JUNCTION BOX", "PCS", kConduitSizes},
    {"CONDUIT PVC", "M", kConduitSizes},
    {"TAPE INSULATION", "ROLL", kInsulationTapeSizes},
};
constexpr Words kElectricFinishes = {"WHITE", "GREY", "BROWN", ""};

constexpr Words kCopperSizes = {"15MM", "22MM", "28MM"};
// Adjacent literals join, so the last entry is the four bytes 1, 0xAB, I, N. Keeping HALF a
// literal of its own also ends the hex escape, which would otherwise take in any hex digit that
// followed. The byte is 171 unsigned but -85 as a signed char, so it sorts after the digits and
// letters in one order and before them in the other.
constexpr Words kFittingSizes = {"15MM", "22MM", HALF "IN", "1IN", "1" HALF "IN"};
constexpr Words kWasteSizes = {"32MM", "40MM", "50MM"};
constexpr Words kPvcSizes = {"40MM", "50MM", "90MM", "100MM"};
constexpr Words kSealTapeSizes = {"12MMX10M", "19MMX15M"};
constexpr Product kPlumbing[] = {
    {"PIPE COPPER", "M", kCopperSizes},
    {"ELBOW COPPER", "PCS", kCopperSizes},
    {"TEE EQUAL", "PCS", kFittingSizes},
    {"VALVE GATE", "PCS", kFittingSizes},
    {"VALVE BALL", "PCS", kFittingSizes},
    {"TAP BASIN", "PAIR", kNone},
    {"TRAP BOTTLE", "PCS", kWasteSizes},
    {"PIPE PVC", "M", kPvcSizes},
    {"COUPLING COMPRESSION", "PCS", kFittingSizes},
    {"WASTE FLEXIBLE", "PCS", kWasteSizes},
    {"TAPE THREAD SEAL", "ROLL", kSealTapeSizes},
};
// Repeating a blank is how a list gives it more weight: two entries of five leave the finish off
// in 2 draws out of 5.
constexpr Words kPlumbingFinishes = {"CHROME", "BRASS", "WHITE", "", ""};

constexpr Words kHammerSizes = {"16OZ", "20OZ", "24OZ"};
constexpr Words kScrewdriverSizes = {"NO1", "NO2", "3MM", "6MM", "8MM"};
constexpr Words kSpannerSizes = {"8MM", "10MM", "13MM", "17MM", "19MM"};
constexpr Words kSetSizes = {"6 PIECE", "8 PIECE", "12 PIECE"};
// Also used by the hedge shears in kGarden, so a change here reaches both lines.
constexpr Words kHandToolSizes = {"150MM", "200MM", "250MM"};
constexpr Words kSawSizes = {"550MM", "600MM", "650MM"};
constexpr Words kChiselSizes = {"6MM", "12MM", "19MM", "25MM"};
constexpr Words kDrillSizes = {"3MM", "5MM", "6MM", "8MM", "10MM"};
// Lengths for the tape measure; the adhesive tapes have their widths in kTapeWidths.
constexpr Words kTapeSizes = {"3M", "5M", "8M"};
constexpr Words kLevelSizes = {"600MM", "1200MM"};
constexpr Product kTools[] = {
    {"HAMMER CLAW", "PCS", kHammerSizes},
    {"SCREWDRIVER PHILLIPS", "PCS", kScrewdriverSizes},
    {"SCREWDRIVER FLAT", "PCS", kScrewdriverSizes},
    {"SPANNER RING", "PCS", kSpannerSizes},
    {"SPANNER SET", "SET", kSetSizes},
    {"PLIERS COMBINATION", "PCS", kHandToolSizes},
    {"SAW HAND", "PCS", kSawSizes},
    {"CHISEL WOOD", "PCS", kChiselSizes},
    {"DRILL BIT HSS", "BOX", kDrillSizes},
    {"TAPE MEASURE", "PCS", kTapeSizes},
    {"LEVEL SPIRIT", "PCS", kLevelSizes},
    {"FILE FLAT", "PCS", kHandToolSizes},
};
// Blank in two entries of five, so about three tools in five name a finish in an even draw.
constexpr Words kToolFinishes = {"", "", "FIBREGLASS", "TIMBER", "CARDED"};

constexpr Words kHoseSizes = {"12MMX15M", "12MMX30M", "18MMX30M"};
constexpr Words kConnectorSizes = {"12MM", "18MM"};
constexpr Words kBagSizes = {"5KG", "25KG", "30KG"};
constexpr Words kEdgingSizes = {"100MM", "150MM"};
constexpr Product kGarden[] = {
    {"HOSE GARDEN", "ROLL", kHoseSizes},
    {"HOSE CONNECTOR", "PCS", kConnectorSizes},
    {"SPADE", "PCS", kNone},
    {"RAKE LEAF", "PCS", kNone},
    {"SHEARS HEDGE", "PCS", kHandToolSizes},
    {"SPRINKLER", "PCS", kConnectorSizes},
    {"POTTING MIX", "KG", kBagSizes},
    {"FERTILISER", "KG", kBagSizes},
    {"SEED LAWN", "KG", kBagSizes},
    {"WHEELBARROW", "PCS", kNone},
    {"EDGING LAWN", "M", kEdgingSizes},
};
// Half the entries are blank, so an even draw names a finish only every second time.
constexpr Words kGardenFinishes = {"", "", "GREEN", "HEAVY DUTY"};

constexpr Words kTimberSizes = {"70X35", "90X35", "90X45", "140X45", "190X45"};
// After "PLYWOOD STRUCTURAL " these sizes reach 31 characters, and they differ only in the last
// one. The first 30 are the same for all three, so boards of different thickness can end up with
// equal description keys.
constexpr Words kSheetSizes = {"2400X1200X12", "2400X1200X17", "2400X1200X18"};
constexpr Words kDowelSizes = {"6MMX1M", "10MMX1M", "12MMX1.2M"};
constexpr Words kMouldingSizes = {"12MM", "19MM", "32MM"};
constexpr Product kLumber[] = {
    {"PINE DAR", "M", kTimberSizes},
    {"PINE RAW", "M", kTimberSizes},
    {"PLYWOOD STRUCTURAL", "PCS", kSheetSizes},
    {"MDF SHEET", "PCS", kSheetSizes},
    {"HARDWOOD DAR", "M", kTimberSizes},
    {"DOWEL", "PCS", kDowelSizes},
    {"MOULDING QUAD", "M", kMouldingSizes},
    {"BATTEN", "M", kTimberSizes},
};
constexpr Words kLumberFinishes = {"", "H3", "PRIMED", "F7"};

constexpr Words kGlueSizes = {"250ML", "500ML", "1L", "4L"};
constexpr Words kCartridgeSizes = {"300G", "310ML", "450G"};
constexpr Words kTapeWidths = {"24MM", "36MM", "48MM"};
// "ADHESIVE CONSTRUCTION 310ML CLEAR" comes to 33 characters, so a finish here may not fit whole.
constexpr Product kAdhesives[] = {
    {"GLUE PVA", "L", kGlueSizes},
    {"GLUE CONTACT", "L", kGlueSizes},
    {"EPOXY TWO PART", "PCS", kNone},
    {"SILICONE SEALANT", "PCS", kCartridgeSizes},
    {"ADHESIVE CONSTRUCTION", "PCS", kCartridgeSizes},
    {"TAPE DUCT", "ROLL", kTapeWidths},
    {"TAPE MASKING", "ROLL", kTapeWidths},
    {"GAP FILLER", "PCS", kCartridgeSizes},
};
constexpr Words kAdhesiveFinishes = {"CLEAR", "WHITE", "GREY", ""};

constexpr Words kGarmentSizes = {"S", "M", "L", "XL"};
constexpr Words kBootSizes = {"SIZE 8", "SIZE 9", "SIZE 10", "SIZE 11"};
constexpr Product kSafety[] = {
    {"GLOVES LEATHER", "PAIR", kGarmentSizes},
    {"GLOVES NITRILE", "BOX", kGarmentSizes},
    {"GLASSES SAFETY", "PCS", kNone},
    {"EARMUFFS", "PCS", kNone},
    {"MASK DUST P2", "BOX", kNone},
    {"HELMET HARD", "PCS", kNone},
    {"VEST HI VIS", "PCS", kGarmentSizes},
    {"BOOTS STEEL CAP", "PAIR", kBootSizes},
};
constexpr Words kSafetyFinishes = {"", "YELLOW", "ORANGE", "CLEAR"};

constexpr Words kBroomSizes = {"300MM", "450MM", "600MM"};
constexpr Words kBucketSizes = {"9L", "12L", "15L"};
constexpr Words kLiquidSizes = {"1L", "2L", "5L", "20L"};
// A size may contain spaces; "PK 10" is one entry and is drawn as a unit.
constexpr Words kPackSizes = {"PK 5", "PK 10", "PK 20"};
constexpr Product kCleaning[] = {
    {"BROOM PLATFORM", "PCS", kBroomSizes},  {"MOP STRIP", "PCS", kNone},
    {"BUCKET", "PCS", kBucketSizes},         {"DETERGENT", "L", kLiquidSizes},
    {"CLOTH MICROFIBRE", "BOX", kPackSizes}, {"SPONGE SCOURER", "BOX", kPackSizes},
    {"DEGREASER", "L", kLiquidSizes},        {"BLEACH", "L", kLiquidSizes},
};
constexpr Words kCleaningFinishes = {"", "", "LEMON", "INDUSTRIAL"};

constexpr Words kLampSizes = {"9W E27", "9W B22", "12W E27", "5W GU10"};
// Power and length stand in one entry so that a draw cannot pair a power with the wrong length.
constexpr Words kTubeSizes = {"18W 600MM", "36W 1200MM", "58W 1500MM"};
constexpr Words kFittingPowers = {"10W", "20W", "30W", "50W"};
constexpr Product kLighting[] = {
    {"LAMP LED", "PCS", kLampSizes},          {"LAMP HALOGEN", "BOX", kLampSizes},
    {"TUBE FLUORESCENT", "PCS", kTubeSizes},  {"BATTEN FITTING", "PCS", kTubeSizes},
    {"DOWNLIGHT LED", "PCS", kFittingPowers}, {"FLOODLIGHT LED", "PCS", kFittingPowers},
    {"SENSOR LIGHT", "PCS", kFittingPowers},
};
constexpr Words kLightingFinishes = {"WARM WHITE", "COOL WHITE", "DAYLIGHT", ""};

// Types of 8 characters fill their key; PLUMBING and LUMBER have 3-letter
// prefixes, so their codes fill the 9-character code key.
constexpr ProductLine kLines[] = {
    {"HARDWARE", "HW", 130, kHardware, kHardwareFinishes, false},
    {"FASTENER", "FS", 140, kFasteners, kFastenerFinishes, false},
    {"PAINT", "PT", 90, kPaint, kPaintColours, true},
    {"ELECTRIC", "EL", 100, kElectric, kElectricFinishes, false},
    {"PLUMBING", "PLB", 100, kPlumbing, kPlumbingFinishes, false},
    {"TOOLS", "TL", 90, kTools, kToolFinishes, false},
    {"GARDEN", "GD", 70, kGarden, kGardenFinishes, false},
    {"LUMBER", "LUM", 60, kLumber, kLumberFinishes, false},
    {"ADHESIVE", "AD", 60, kAdhesives, kAdhesiveFinishes, false},
    {"SAFETY", "SF", 50, kSafety, kSafetyFinishes, false},
    {"CLEANING", "CL", 50, kCleaning, kCleaningFinishes, false},
    {"LIGHTING", "LT", 60, kLighting, kLightingFinishes, false},
};

// Runs at compile time over kLines, so the check below costs nothing when the program runs.
constexpr int TotalWeight() {
  int total = 0;
  for (const ProductLine& line : kLines) total += line.Weight;
  return total;
}
// Raising one weight means lowering another, or the build stops. With a total of 1000 a weight
// reads as a share per thousand: 130 for HARDWARE is 13 percent, about 39 of the default 300
// items. If the sum fell short, a draw below kTotalWeight could land past the last line.
static_assert(TotalWeight() == kTotalWeight);

// Most of these are longer than the room left. After "BOLT HEX M8X40 ZINC" and a space, 10 of the
// 30 characters remain, so the first remark would keep only "SUPERSEDED".
constexpr Words kRemarks = {"SUPERSEDED USE NEW CODE", "BULK PACK", "INDENT ONLY", "DISCONTINUED",
                            "SEE SUPPLIER CATALOGUE"};

#undef HALF

}  // namespace

// The span takes its length from the table, so a line added to kLines is handed out with no change
// here.
std::span<const ProductLine> ProductLines() { return kLines; }

std::span<const std::string_view> DescriptionRemarks() { return kRemarks; }

}  // namespace stockgen
