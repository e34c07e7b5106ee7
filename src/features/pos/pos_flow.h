#pragma once

#include "features/pos/pos_complete.h"
#include "features/pos/pos_shortcuts.h"

#include <memory>

namespace pos {

// What the counter's completion, holding, leaving and keyboard handlers keep between calls.
struct PosFlowState {
    std::unique_ptr<SaleCompleter> completer;
    std::unique_ptr<PosKeys> keys;
};

} // namespace pos
