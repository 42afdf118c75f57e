// The static-model reader on 100,000 triangles in each layout (two files of 50,000 triangles, since a
// portable file counts its faces in 16 bits): ParseRvmFile turning the bytes into host-order vertices, faces
// and display lists, against a bare copy of the same bytes. Prints the reader's time over the copy's; the
// counter gives triangles per second.
#include <cstring>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchRatios.h"
#include "RvmWriter.h"

namespace
{
constexpr int TRIANGLES_PER_FILE = 50000;
constexpr int FILES = 2;

// A zig-zag strip of triangles with normals and UVs.
std::vector<uint8_t> File(modeltools::LAYOUT layout)
{
    static std::map<int, std::vector<uint8_t>> s_files;
    std::vector<uint8_t>& bytes = s_files[layout];
    if (!bytes.empty())
        return bytes;
    modeltools::MODEL model;
    model.m_format = RVFColorLighted3D;
    for (int i = 0; i < TRIANGLES_PER_FILE + 2; ++i)
    {
        modeltools::VERTEX v;
        v.m_position = VECTOR3(0.5f * static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
        v.m_normal = VECTOR3(0.0f, 0.6f, 0.8f);
        v.m_uv[0][0] = static_cast<float>(i) / 100.0f;
        model.m_vertices.push_back(v);
    }
    for (int i = 0; i < TRIANGLES_PER_FILE; ++i)
        model.m_faces.push_back(
            RenderFace{{static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)}});
    modeltools::MATERIAL material;
    material.m_name = "strip";
    material.m_lastFace = TRIANGLES_PER_FILE - 1;
    model.m_materials.push_back(material);
    std::string error;
    modeltools::WriteRvm(model, layout, &bytes, &error);
    return bytes;
}

void Reader(benchmark::State& state)
{
    const auto layout = static_cast<modeltools::LAYOUT>(state.range(0));
    const std::vector<uint8_t> bytes = File(layout);
    RVMFILE file;
    for (auto _ : state)
        for (int f = 0; f < FILES; ++f)
        {
            if (ParseRvmFile(bytes.data(), bytes.size(), file, nullptr) != RVMPARSE_OK)
            {
                state.SkipWithError("the file did not parse");
                return;
            }
            benchmark::DoNotOptimize(file.m_vertices.data());
        }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(FILES * TRIANGLES_PER_FILE), benchmark::Counter::kIsIterationInvariantRate);
}

void Copy(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = File(static_cast<modeltools::LAYOUT>(state.range(0)));
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
        for (int f = 0; f < FILES; ++f)
        {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
}

void Layouts(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("layout");
    for (int layout : {modeltools::LAYOUT_PORTABLE, modeltools::LAYOUT_PORTABLE_BIGENDIAN,
                       modeltools::LAYOUT_PORTABLE_PACKED, modeltools::LAYOUT_WIINATIVE})
        bench->Arg(layout);
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(Reader)->Name("Engine/read")->Apply(Layouts);
BENCHMARK(Copy)->Name("Memcpy/read")->Apply(Layouts);
} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv,
                         "Model reader time / bare copy of the file (layout 0 portable, 1 big-endian, 2 packed, "
                         "3 console-native)",
                         "Engine/read", "Memcpy/read");
}
