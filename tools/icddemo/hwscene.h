// What the board received while the demo drew with the hardware on.
#pragma once

#include <ostream>

namespace sim {
class Board;
}

namespace demo {

// Reports the board's logs: the draw events by source with the state words and vertex
// slots of the first and last, the display-list packets by header, the register writes
// by source, and any work the chip could not do. Call after the session's batch and swap.
void ReportBoard(const sim::Board& board, std::ostream& log);

} // namespace demo
