// A simulated machine per test, and helpers that play the writer's side of the ring.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "plat/mmio.h"

using Packet = std::array<uint32_t, 4>; // header and three data words

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { Boot(); }

    void Boot(const sim::BoardConfig& board = {}, const sim::DisplayConfig& display = {}) {
        machine_.reset();
        sim::MachineConfig cfg;
        cfg.board = board;
        cfg.display = display;
        machine_ = std::make_unique<sim::Machine>(cfg);
    }

    sim::Board& board() { return machine_->board(); }
    sim::DisplayDriver& display() { return machine_->display(); }
    uintptr_t regs() { return board().RegisterBase(); }

    // Stores packets at a ring offset (from the screen's first pixel); gives the offset past them.
    uint32_t PutPackets(uint32_t at, std::initializer_list<Packet> packets) {
        for (const Packet& p : packets) {
            std::memcpy(reinterpret_cast<void*>(board().ScreenBase() + at), p.data(), 16);
            at += 16;
        }
        return at;
    }
    uint32_t BufferStart(int k) { return display().RingControl()->bufferStart[k]; }

    // Register writes that came from packets, in order.
    std::vector<sim::RegisterWrite> PacketWrites() {
        std::vector<sim::RegisterWrite> out;
        for (const auto& w : board().Writes())
            if (w.source == sim::WriteSource::Packet) out.push_back(w);
        return out;
    }

    std::unique_ptr<sim::Machine> machine_;
};
