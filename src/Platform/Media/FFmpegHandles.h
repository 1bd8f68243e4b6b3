#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
}

#include <memory>

// FFmpeg's objects held by unique pointers that free them the library's way (each free
// function takes the address of the pointer and clears it).
namespace FFmpegHandles {
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct GraphFreer {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
} // namespace FFmpegHandles

using FFmpegCodec = std::unique_ptr<AVCodecContext, FFmpegHandles::CodecFreer>;
using FFmpegGraph = std::unique_ptr<AVFilterGraph, FFmpegHandles::GraphFreer>;
using FFmpegFrame = std::unique_ptr<AVFrame, FFmpegHandles::FrameFreer>;
using FFmpegPacket = std::unique_ptr<AVPacket, FFmpegHandles::PacketFreer>;
