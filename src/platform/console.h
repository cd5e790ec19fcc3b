// SPDX-License-Identifier: MIT
// The text console of the platform layer: an 80 x 25 grid of cells, each a character and a PC
// colour, with a cursor, on the standard error stream. On a terminal the grid is drawn live, in
// frames that bring the terminal to the grid as it stands; on anything else it is written once,
// as plain text, when the program ends. A Console holds all of one run's; only what the signal
// handlers must reach stays in the device (console_device.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::console {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The colour of a cell that has only seen the terminal's own default colour.
constexpr uint8_t kDefaultColour = 0xFF;

struct Cell {
  uint8_t character = ' ';
  uint8_t colour = kDefaultColour;
};

struct Screen {
  std::array<Cell, kColumns * kRows> cells{};
  int column = 1;  // the cursor, counted from 1
  int row = 1;
  uint8_t colour = kDefaultColour;  // the current colour: a PC colour 0 to 15, or the default
};

// What the terminal shows, as the frames sent so far left it (console.cc).
struct Terminal;

// The console of one run: the grid, whether it is drawn live and how, what the terminal shows,
// and what a write noticed (kInterrupted for Ctrl-Break, which showed "^C", or a signal's request
// to end), or 0: the run is over, so the rest of the operation draws nothing, and the next Flush
// reports it.
struct Console {
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen screen;
  bool live = false;
  bool quiet = false;
  bool colours = true;  // false when the environment asks for a screen without colours
  uint16_t noticed = 0;
  std::unique_ptr<Terminal> terminal;
};

// Sets `console` up at program start: a fresh grid, live drawing when standard error is a
// terminal that can place the cursor (on POSIX, TERM set and not "dumb"), Ctrl-Break (SIGINT),
// and on POSIX SIGTERM and SIGHUP, noticed at the end of the next write (Clear or Put). A
// NO_COLOR of any value but empty draws the live screen without colours. On a terminal it also
// stops the terminal echoing a "^C" of its own and dropping output on Ctrl-C; Finish puts its
// modes back (and SIGQUIT does, before it ends the process). A `quiet` console draws nothing and
// writes nothing at the end: the grid is kept, and Ctrl-Break noticed, all the same.
void Start(Console& console, bool quiet = false);

// Blanks every cell in the current colour and homes the cursor.
void Clear(Console& console);

// Makes `colour` (0 to 15) the current colour.
void SetColour(Console& console, uint8_t colour);

// Puts the cursor at `column`, `row`, counted from 1.
void MoveTo(Console& console, int column, int row);

// Writes `text` at the cursor in the current colour. CR and LF move the cursor as on the PC
// screen, byte 7 sounds the bell and takes no cell.
//
// Clear and Put are the console writes: one that finds Ctrl-Break pressed shows "^C" and a line
// end after its own text (one that finds SIGTERM or SIGHUP shows nothing), and from then on
// Clear, SetColour, MoveTo and Put draw nothing until Flush reports it. So an operation ends at
// the write that noticed it.
void Put(Console& console, std::string_view text);

// Blanks `blank_cells` cells from `blank_column` on `row` and writes `text` from `column` on that
// row, each followed by a line end: what MoveTo and Put of the blanks and CR LF, then MoveTo and
// Put of `text` and CR LF do, as two console writes, Ctrl-Break and signals noticed at the end of
// each. For a counter, rewritten for every record: where both fit in a row above the last and
// `text` takes a cell per byte, the grid is written straight, and a Ctrl-Break already waiting is
// noticed at the end of the blanks as the two writes would.
void PutField(Console& console, int blank_column, int blank_cells, int column, int row,
              std::string_view text);

// Ends an operation: sends the terminal a frame, in one write, that brings it to the grid as it
// stands ("^C" included): the cells that changed since the last frame, each with its colour, the
// bells rung, the cursor. Returns 0, the DOS error number of that write, or, before any error,
// kInterrupted when a write noticed Ctrl-Break and EndRequest(signal) when it noticed SIGTERM or
// SIGHUP.
uint16_t Flush(Console& console);

// Ends an operation whose drawing may wait, such as a counter that changes with every record:
// as Flush, but when the last frame went out less than a frame's time (1/30 s) ago, sends
// nothing and returns 0; a later frame then brings the terminal to the grid. Ctrl-Break or a
// signal noticed during the operation is sent and reported at once.
uint16_t FlushWhenDue(Console& console);

// At program end, however it ends: on a terminal, sends whatever the grid has that the terminal
// does not show yet, restores its attributes and modes and leaves the cursor where the grid has
// it after a `completed` run, else at column 1 below the lowest row in use; otherwise writes the
// grid to standard error as plain text. Returns the DOS error number of that plain text's write,
// or 0 (always 0 on a terminal: the run's drawing was tested by its Flushes, and the run is over).
uint16_t Finish(Console& console, bool completed);

// The grid as it stands, for tests.
const Screen& View(const Console& console);

}  // namespace platform::console
