// Runs an editor tab's tokenize and structure-chain jobs on the tab's
// background scheduler (task class Syntax) and hands their results back
// through queued signals carrying the request's stamps.
//
//   worker.scheduler = &tab_scheduler;
//   connect(&worker, &SyntaxWorker::ready, tab, &EditorWidget::on_syntax_ready);
//   worker.enqueue({++generation, highlighter.get(), std::move(bytes), start, {}, first_line, false, revision});
//   worker.cancel_and_drain();  // before the highlighter goes
//
// Every job is exclusive, so no two calls ever reach one highlighter at
// once. A tokenize request cancels the running tokenize job and drops queued
// ones of older generations; chain jobs are never dropped by a generation.
// Signals are emitted on a pool thread; the receiver compares the stamps and
// drops stale results. Jobs hold plain pointers to the worker and the
// highlighter, so the owner calls cancel_and_drain before destroying either
// (the destructor does not wait). GUI thread only.
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/layout/BackgroundScheduler.h"
#include "editor/PluginAPI.h"
#include "editor/layout/FoldRange.h"

namespace kiv_app {

class SyntaxHighlighter;

class SyntaxWorker : public QObject {
  Q_OBJECT

 public:
  // How long a tokenize job lets the plug-in run before asking it to stop.
  static constexpr std::chrono::seconds kTokenizeBudget{1};
  // The generation of chain jobs: no tokenize generation ever passes it.
  static constexpr std::uint64_t kChainGeneration = std::numeric_limits<std::uint64_t>::max();

  struct Request {
    std::uint64_t generation = 0;              // the owner's request counter
    SyntaxHighlighter* highlighter = nullptr;  // not owned; may be null
    std::string text;                          // moved into the job
    std::uint64_t base_offset = 0;             // document offset of the text's first byte
    PriorityKey priority;                      // band and distance of the job; seq is ignored
    std::int64_t anchor_line = 0;              // the view's first visible line
    bool want_structure = false;               // structure folds wanted (a whole-document text)
    std::uint64_t fold_stamp = 0;              // passed through
  };

  struct Result {
    std::uint64_t generation = 0;
    std::uint64_t base_offset = 0;
    QList<EditorTokenSpan> spans;  // relative to the text, inside it; shared, so a queued copy is free
    bool has_structure = false;          // the plug-in gave a structure; `folds` holds it
    bool want_structure = false;
    std::uint64_t fold_stamp = 0;
    bool timed_out = false;  // stopped by the budget, not by a cancel
    std::vector<editor::FoldRange> folds;  // one per structure node, in node order
  };

  struct ChainRequest {
    std::uint64_t request_id = 0;              // passed through
    std::uint64_t table_version = 0;           // passed through
    SyntaxHighlighter* highlighter = nullptr;  // not owned; may be null
    std::vector<std::uint64_t> offsets;        // document byte offsets; moved into the job
    std::uint64_t max_depth = 0;
    PriorityKey priority;  // seq is ignored
    std::int64_t anchor_line = 0;
  };

  struct ChainResult {
    std::uint64_t request_id = 0;
    std::uint64_t table_version = 0;
    std::vector<std::uint64_t> offsets;
    std::vector<std::vector<EditorByteRange>> chains;  // one per offset, innermost first; empty on failure
  };

  explicit SyntaxWorker(QObject* parent = nullptr);

  // Set by the owner; without it requests are dropped.
  BackgroundScheduler* scheduler = nullptr;

  // Bumps the Syntax class to the request's generation, then submits one
  // exclusive tokenize job with it.
  void enqueue(Request request);
  // Submits one exclusive chain job with kChainGeneration; bumps nothing.
  void request_chains(ChainRequest request);
  // Cancels queued and running Syntax jobs and returns once none runs.
  void cancel_and_drain();

 signals:
  void ready(const kiv_app::SyntaxWorker::Result& result);
  void chains_ready(const kiv_app::SyntaxWorker::ChainResult& result);

 private:
  // The job bodies, on a pool thread.
  void run_tokenize(const Request& request, const BackgroundScheduler::CancelToken& cancel);
  void run_chains(const ChainRequest& request);
};

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::SyntaxWorker::Result)
Q_DECLARE_METATYPE(kiv_app::SyntaxWorker::ChainResult)
