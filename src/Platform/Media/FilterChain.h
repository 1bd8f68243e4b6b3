#pragma once

struct AVFilterContext;
struct AVFilterGraph;

// Joins `source` to `sink` in `graph` through the filters `chain` describes (FFmpeg's filter
// text, "scale=…,format=…") and configures the graph; false when FFmpeg refuses either step.
bool linkFilterChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink, const char* chain);
