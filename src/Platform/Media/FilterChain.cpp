/*
 * Splices a textual filter chain between two existing filter contexts, then configures the whole
 * graph.
 */
#include "Platform/Media/FilterChain.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/mem.h>
}

bool linkFilterChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink, const char* chain)
{
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool ok = outputs && inputs;
    if (ok) {
        // The labels name the chain's open ends: the source feeds its "in", and its "out" feeds
        // the sink.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        ok = avfilter_graph_parse_ptr(graph, chain, &inputs, &outputs, nullptr) >= 0
             && avfilter_graph_config(graph, nullptr) >= 0;
    }
    // Parsing may leave other lists in these pointers, so both are freed on success and failure.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return ok;
}
