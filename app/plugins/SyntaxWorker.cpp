/*
 * Turns requests into exclusive scheduler jobs and sends their outcome back as signals. Enqueuing
 * raises the Syntax generation before it submits, so a new tokenize request displaces older ones,
 * while a chain request raises nothing. On a pool thread the job body calls the highlighter, puts
 * the request's stamps beside the answer and emits, even when there was no highlighter to ask.
 */
#include "app/plugins/SyntaxWorker.h"

#include <atomic>
#include <utility>

#include "app/plugins/SyntaxHighlighter.h"
#include "editor/util/Saturate.h"

namespace kiv_app {

SyntaxWorker::SyntaxWorker(QObject* parent) : QObject(parent) {}

void SyntaxWorker::enqueue(Request request) {
  // A queued connection copies a Result by its metatype, so the static registers it once, before
  // the first job can emit.
  [[maybe_unused]] static const int registered = qRegisterMetaType<Result>();
  if (!scheduler) return;
  scheduler->bump_generation(TaskClass::Syntax, request.generation);
  // Read before the capture below moves `request` away.
  const PriorityKey key = request.priority;
  const std::uint64_t generation = request.generation;
  const std::int64_t anchor = request.anchor_line;
  scheduler->submit({TaskClass::Syntax, key, generation, true, anchor,
                     [this, request = std::move(request)](const BackgroundScheduler::CancelToken& cancel) {
                       run_tokenize(request, cancel);
                     }});
}

void SyntaxWorker::request_chains(ChainRequest request) {
  [[maybe_unused]] static const int registered = qRegisterMetaType<ChainResult>();
  if (!scheduler) return;
  const PriorityKey key = request.priority;
  const std::int64_t anchor = request.anchor_line;
  // The cancel token goes unused, so a chain job that has started runs to its end and a drain
  // waits for it.
  scheduler->submit({TaskClass::Syntax, key, kChainGeneration, true, anchor,
                     [this, request = std::move(request)](const BackgroundScheduler::CancelToken&) {
                       run_chains(request);
                     }});
}

void SyntaxWorker::cancel_and_drain() {
  if (scheduler) scheduler->drain_to_quiescent(TaskClass::Syntax);
}

void SyntaxWorker::run_tokenize(const Request& request, const BackgroundScheduler::CancelToken& cancel) {
  Result result;
  result.generation = request.generation;
  result.base_offset = request.base_offset;
  result.want_structure = request.want_structure;
  result.fold_stamp = request.fold_stamp;
  SyntaxHighlighter* highlighter = request.highlighter;
  if (!highlighter) {
    emit ready(result);
    return;
  }
  const auto cancel_set = [&cancel] { return cancel->load(std::memory_order_acquire); };
  const auto deadline = std::chrono::steady_clock::now() + kTokenizeBudget;
  bool stopped = false;
  const SyntaxHighlighter::Cancelled cancelled = [&] {
    if (cancel_set() || std::chrono::steady_clock::now() >= deadline) stopped = true;
    return stopped;
  };
  result.spans = highlighter->tokenize(request.text, request.base_offset, cancelled);
  // A cancel outranks the budget: if the plug-in asks after 1.2 s and a cancel also arrives before
  // it returns, `stopped` and `was_cancelled` are both true and `timed_out` stays false.
  const bool was_cancelled = cancel_set();
  result.timed_out = stopped && !was_cancelled;
  // The structure belongs to the text last tokenized, so it is fetched within the same exclusive
  // job, and not after a run that was told to stop, which may have seen only part of the text.
  if (request.want_structure && highlighter->has_structure() && !stopped && !was_cancelled) {
    if (auto nodes = highlighter->structure_nodes()) {
      result.has_structure = true;
      result.folds.reserve(nodes->size());
      for (const StructureNode& node : *nodes)
        result.folds.push_back({editor::saturate_u32(node.first_line), editor::saturate_u32(node.last_line)});
    }
  }
  emit ready(result);
}

void SyntaxWorker::run_chains(const ChainRequest& request) {
  ChainResult result;
  result.request_id = request.request_id;
  result.table_version = request.table_version;
  result.offsets = request.offsets;
  if (request.highlighter) result.chains = request.highlighter->structure_chains(request.offsets, request.max_depth);
  emit chains_ready(result);
}

}  // namespace kiv_app
