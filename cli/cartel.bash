# bash completion for cartel: its commands and options, the message files (*.fmg) of
# mensajes/ and the font files (*.ffg) of tipografias/ in the working folder (the current
# one, or that of --carpeta on the line), the COM numbers that `cartel puertos` finds, and the
# desktop's font files to import, the actions on the server's devices and their roles, and the
# server's options (its certificate and key are files), and what a fleet's broker is sent.

# The working folder named on the line so far, or the current one.
_cartel_carpeta()
{
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --carpeta)
                printf '%s\n' "${COMP_WORDS[i + 1]}"
                return
                ;;
            --carpeta=*)
                printf '%s\n' "${COMP_WORDS[i]#--carpeta=}"
                return
                ;;
        esac
    done
    printf '.\n'
}

# Adds to COMPREPLY the names in folder $1 ending in .$2 that begin with $3; a word with a
# folder in it completes as a path instead.
_cartel_archivos()
{
    local carpeta=$1 extension=$2 actual=$3 ruta
    if [[ $actual == */* ]]; then
        compopt -o filenames 2>/dev/null
        while IFS= read -r ruta; do
            if [[ -d $ruta || $ruta == *."$extension" ]]; then
                COMPREPLY+=("$ruta")
            fi
        done < <(compgen -f -- "$actual")
        return
    fi
    [[ -d $carpeta ]] || return
    for ruta in "$carpeta"/*."$extension"; do
        [[ -f $ruta ]] || continue
        ruta=${ruta##*/}
        [[ $ruta == "$actual"* ]] && COMPREPLY+=("$ruta")
    done
}

_cartel()
{
    local actual=${COMP_WORDS[COMP_CWORD]}
    local anterior=${COMP_WORDS[COMP_CWORD - 1]}
    local ordenes="grabar turnero puertos contar imagen importar servir dispositivos programacion publicar flota ayuda"
    COMPREPLY=()

    # The command, how many arguments that are not options come after it, and the first of them.
    local orden="" accion="" posicion=0 i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --carpeta | --puerto | --parrafo | --texto | --fuente | --separacion | --espacio | --registro | \
                --ancho | --umbral | --solo | --rol | --escuchar | --nombre | --certificado | --clave | \
                --dias | --mqtt | --tienda | --usuario | --clave-archivo | --ca | --espera)
                ((i++))
                ;;
            -*) ;;
            *)
                if [[ -z $orden ]]; then
                    orden=${COMP_WORDS[i]}
                else
                    ((posicion == 0)) && accion=${COMP_WORDS[i]}
                    ((posicion++))
                fi
                ;;
        esac
    done
    local carpeta
    carpeta=$(_cartel_carpeta)

    case $anterior in
        --carpeta | --registro)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$actual")
            return
            ;;
        --puerto)
            local numeros
            numeros=$("${COMP_WORDS[0]}" --carpeta "$carpeta" puertos --solo-numeros 2>/dev/null)
            mapfile -t COMPREPLY < <(compgen -W "$numeros" -- "$actual")
            return
            ;;
        --fuente)
            _cartel_archivos "$carpeta/tipografias" ffg "$actual"
            return
            ;;
        --parrafo | --texto | --ancho | --umbral | --solo | --nombre | --dias | --tienda | --usuario | --espera)
            return
            ;;
        --escuchar)
            mapfile -t COMPREPLY < <(compgen -W "127.0.0.1:8046 0.0.0.0:8046" -- "$actual")
            return
            ;;
        --mqtt)
            mapfile -t COMPREPLY < <(compgen -W "mqtt:// mqtts://" -- "$actual")
            compopt -o nospace 2>/dev/null
            return
            ;;
        --certificado | --clave | --clave-archivo | --ca)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$actual")
            return
            ;;
        --rol)
            mapfile -t COMPREPLY < <(compgen -W "dueño operador" -- "$actual")
            return
            ;;
        --separacion)
            mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4 5" -- "$actual")
            return
            ;;
        --espacio)
            mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5" -- "$actual")
            return
            ;;
    esac

    if [[ -z $orden ]]; then
        if [[ $actual == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--carpeta --help --version" -- "$actual")
        else
            mapfile -t COMPREPLY < <(compgen -W "$ordenes" -- "$actual")
        fi
        return
    fi

    local opciones="--carpeta --help"
    case $orden in
        grabar) opciones+=" --puerto --parrafo --texto --fuente --separacion --espacio --registro --json" ;;
        turnero) opciones+=" --puerto --registro --json" ;;
        puertos) opciones+=" --libres --solo-numeros" ;;
        imagen) opciones+=" --ancho" ;;
        importar) opciones+=" --umbral --completa --mayusculas --solo --forzar" ;;
        servir) opciones+=" --escuchar --nombre --certificado --clave --mqtt --tienda --usuario --clave-archivo --ca" ;;
        dispositivos) opciones+=" --rol" ;;
        programacion) opciones+=" --dias --json" ;;
        publicar) opciones+=" --mqtt --tienda --usuario --clave-archivo --ca --puerto --espera" ;;
        flota) opciones+=" --mqtt --usuario --clave-archivo --ca --espera" ;;
    esac
    if [[ $actual == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$opciones" -- "$actual")
        return
    fi

    case $orden in
        grabar | contar)
            ((posicion == 0)) && _cartel_archivos "$carpeta/mensajes" fmg "$actual"
            ;;
        imagen)
            if ((posicion == 0)); then
                _cartel_archivos "$carpeta/mensajes" fmg "$actual"
            elif ((posicion == 1)); then
                compopt -o filenames 2>/dev/null
                local extension
                mapfile -t COMPREPLY < <(for extension in png jpg jpeg gif PNG JPG JPEG GIF; do
                        compgen -f -X "!*.$extension" -- "$actual"
                    done
                    compgen -d -- "$actual")
            fi
            ;;
        importar)
            if ((posicion == 0)); then
                compopt -o filenames 2>/dev/null
                local extension
                mapfile -t COMPREPLY < <(for extension in ttf otf ttc otc bdf pcf pcf.gz TTF OTF; do
                        compgen -f -X "!*.$extension" -- "$actual"
                    done
                    compgen -d -- "$actual")
            elif ((posicion == 1)); then
                _cartel_archivos "$carpeta/tipografias" ffg "$actual"
            fi
            ;;
        turnero)
            ((posicion == 0)) && mapfile -t COMPREPLY < <(compgen -W "1 2 3" -- "$actual")
            ;;
        dispositivos)
            ((posicion == 0)) && mapfile -t COMPREPLY < <(compgen -W "agregar quitar emparejar" -- "$actual")
            ;;
        publicar)
            if ((posicion == 0)); then
                mapfile -t COMPREPLY < <(compgen -W "mensaje programacion grabar turnero" -- "$actual")
            elif ((posicion == 1)); then
                case $accion in
                    mensaje | grabar) _cartel_archivos "$carpeta/mensajes" fmg "$actual" ;;
                    programacion)
                        compopt -o filenames 2>/dev/null
                        mapfile -t COMPREPLY < <(compgen -f -X '!*.json' -- "$actual"; compgen -d -- "$actual")
                        ;;
                    turnero) mapfile -t COMPREPLY < <(compgen -W "1 2 3" -- "$actual") ;;
                esac
            fi
            ;;
        ayuda)
            ((posicion == 0)) && mapfile -t COMPREPLY < <(compgen -W "grabar turnero puertos contar imagen importar servir dispositivos programacion publicar flota" -- "$actual")
            ;;
    esac
}

complete -F _cartel cartel
