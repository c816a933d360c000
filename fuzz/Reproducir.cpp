// Runs a fuzz target once on every file of its corpus, in name order, as a test: built with the
// normal compiler, no mutation, no libFuzzer. Any input that ever made a target fail is kept in
// its corpus, so this run keeps it fixed. A broken invariant aborts, naming the file at hand.
//   reproducir_<target> CORPUS...   (folders are read whole, files one by one)
#include "fuzz/Comprobar.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s CORPUS...\n", argv[0]);
        return 2;
    }
    // Paths are made absolute first: a target may change the current folder.
    std::vector<fs::path> archivos;
    for (int i = 1; i < argc; ++i) {
        const fs::path ruta = fs::absolute(argv[i]);
        if (fs::is_directory(ruta)) {
            for (const auto &entrada : fs::recursive_directory_iterator(ruta))
                if (entrada.is_regular_file())
                    archivos.push_back(entrada.path());
        } else if (fs::is_regular_file(ruta)) {
            archivos.push_back(ruta);
        } else {
            std::fprintf(stderr, "no existe: %s\n", ruta.c_str());
            return 2;
        }
    }
    if (archivos.empty()) {
        std::fprintf(stderr, "el corpus no tiene archivos\n");
        return 2;
    }
    std::sort(archivos.begin(), archivos.end());

    for (const fs::path &archivo : archivos) {
        std::ifstream entrada(archivo, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(entrada),
                                      std::istreambuf_iterator<char>()};
        if (!entrada.good() && !entrada.eof()) {
            std::fprintf(stderr, "no se puede leer: %s\n", archivo.c_str());
            return 2;
        }
        std::printf("%s (%zu bytes)\n", archivo.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("%zu entradas, ninguna falla\n", archivos.size());
    return 0;
}
