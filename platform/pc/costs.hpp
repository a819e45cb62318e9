// The kinds of platform call and what each costs in emulated time: the pace of the machine.
#pragma once
#include <array>
#include <cstdint>

namespace plat {

// Kinds of platform call, each with its own cost in emulated time (see kCallCostNs).
enum class Call : uint8_t {
    KeyPressed,
    ReadKey,
    GotoXY,
    WhereXY,
    TextColor,
    TextBackground,
    ClrScr,
    Window,
    WriteChar,
    LineEnd,
    TextMode,
    FileOp,
    FileChar,
    InitGraph,
    CloseGraph,
    SetColor,
    PutPixel,
    Line,
    Circle,
    Exec,
    Count
};

// Costs of the platform calls in emulated nanoseconds at speed 100 %.
extern const std::array<uint64_t, static_cast<int>(Call::Count)> kCallCostNs;

} // namespace plat
