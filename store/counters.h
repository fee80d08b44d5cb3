// Counters for measuring the programs, off unless STOCK_COUNTERS is set to a
// non-empty value: then, at the end of the process, one line on stderr:
//
//   counters: records read typex.idx 3307; stockdat.dta 185192; printer
//   writes 206; peak memory 3044 KiB
//
// Records read are records 1, 2, ... of each file: for an index, its pages.
//
// Counting itself is always on and costs an increment per read.
#pragma once

namespace store {

// Arranges for the line above when STOCK_COUNTERS asks for it.
void EnableCountersIfAsked();

}  // namespace store
