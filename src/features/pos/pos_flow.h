#pragma once

namespace pos {

// What the counter's completion, holding, leaving and keyboard handlers keep between calls.
struct PosFlowState {
};

} // namespace pos
