#!/usr/bin/python3
"""The page of `cartel servir` in a phone's browser, end to end.

    navegador.py CARTEL CARTEL_VIRTUAL CARPETA_TEMPORAL [--datos DATOS]

Prepares a working folder inside CARPETA_TEMPORAL from DATOS (by default the build's
datos-cartel beside CARTEL), starts two virtual signs and `cartel servir` on 127.0.0.1 with a
port the system chooses, and then, in headless Chromium as a phone 390 by 844: pairs with the
code the server prints, opens ejemplo.fmg, changes a paragraph, sees the capacity text
change, saves the message, records it into both virtual signs and sees both outcome lines
green, sees both recordings in the history; schedules COM3 with a window around now, sees it in
the week and in "Ahora: …", sees the server's reason when a second window overlaps it; then,
paired again as an operador, sees the schedule without its controls. Exit 0 when all of it happened, 1 with the step that failed, 77 when Chromium,
chromedriver or Selenium is missing. Every wait is bounded and every process it started is
stopped.
"""

import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SALTAR = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
ESPERA = 20  # seconds for a step of the page
ESPERA_GRABACION = 180  # seconds for both recordings
TEXTO_NUEVO = " y domingos"


class Fallo(Exception):
    """A step that did not happen: its message says which."""


def paso(texto):
    print("navegador: " + texto, flush=True)


# ---- Processes ------------------------------------------------------------------------------


class Proceso:
    """A program started by the test, its output read line by line on a thread of its own."""

    def __init__(self, nombre, orden, entorno):
        self.nombre = nombre
        self.lineas = queue.Queue()
        self.todas = []
        self.proceso = subprocess.Popen(
            orden, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            env=entorno, start_new_session=True)
        threading.Thread(target=self._leer, daemon=True).start()

    def _leer(self):
        for crudo in self.proceso.stdout:
            linea = crudo.decode("utf-8", "replace").rstrip("\n")
            self.todas.append(linea)
            self.lineas.put(linea)
        self.lineas.put(None)

    def esperar_linea(self, patron, segundos):
        """The first match of `patron` in a line of the output within `segundos`."""
        limite = time.monotonic() + segundos
        while True:
            restante = limite - time.monotonic()
            if restante <= 0:
                raise Fallo("%s no escribió una línea con «%s» en %d s; escribió:\n%s" % (
                    self.nombre, patron, segundos, "\n".join(self.todas)))
            try:
                linea = self.lineas.get(timeout=restante)
            except queue.Empty:
                continue
            if linea is None:
                raise Fallo("%s terminó (código %s) sin escribir «%s»; escribió:\n%s" % (
                    self.nombre, self.proceso.wait(), patron, "\n".join(self.todas)))
            encontrado = re.search(patron, linea)
            if encontrado:
                return encontrado

    def detener(self):
        if self.proceso.poll() is None:
            self.proceso.send_signal(signal.SIGTERM)
            try:
                self.proceso.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proceso.kill()
                self.proceso.wait(timeout=10)
        if self.proceso.stdout:
            self.proceso.stdout.close()


def entorno_programas():
    e = dict(os.environ)
    e.update({"QT_QPA_PLATFORM": "offscreen", "LC_ALL": "C.UTF-8"})
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "http_proxy", "https_proxy", "HTTP_PROXY",
                     "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        e.pop(variable, None)
    e["NO_PROXY"] = e["no_proxy"] = "127.0.0.1,localhost"
    return e


def preparar_carpeta(datos, temporal):
    carpeta = os.path.join(temporal, "trabajo")
    if os.path.exists(carpeta):
        shutil.rmtree(carpeta)
    for sub in ("tipografias", "mensajes"):
        origen = os.path.join(datos, sub)
        if not os.path.isdir(origen):
            raise Fallo("falta la carpeta %s (¿se construyó datos-cartel?)" % origen)
        shutil.copytree(origen, os.path.join(carpeta, sub))
    if not os.path.isfile(os.path.join(carpeta, "mensajes", "ejemplo.fmg")):
        raise Fallo("falta mensajes/ejemplo.fmg en %s" % datos)
    return carpeta


def iniciar_cartel_virtual(programa, carpeta, numero, entorno, procesos):
    memoria = os.path.join(carpeta, "memoria-COM%d.txt" % numero)
    p = Proceso("CartelVirtual COM%d" % numero,
                [programa, "--carpeta", carpeta, "--puerto", str(numero), "--sin-ventana",
                 "--memoria", memoria], entorno)
    procesos.append(p)
    p.esperar_linea(r"Cartel virtual listo en COM%d\b" % numero, 20)
    return memoria


def iniciar_servidor(cartel, carpeta, entorno, procesos):
    p = Proceso("cartel servir",
                [cartel, "servir", "--carpeta", carpeta, "--escuchar", "127.0.0.1:0"], entorno)
    procesos.append(p)
    encontrado = p.esperar_linea(r"(https?://127\.0\.0\.1:\d+)/emparejar\?codigo=([A-Za-z0-9-]+)", 20)
    return encontrado.group(1), encontrado.group(0)


# ---- The browser ----------------------------------------------------------------------------


def abrir_navegador(temporal):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    opciones = webdriver.ChromeOptions()
    opciones.binary_location = CHROMIUM
    argumentos = ["--headless=new", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--no-first-run", "--disable-default-apps",
                  "--disable-sync", "--metrics-recording-only", "--no-default-browser-check",
                  "--no-proxy-server", "--lang=es-ES",
                  "--user-data-dir=" + os.path.join(temporal, "chromium")]
    if os.geteuid() == 0:
        argumentos.append("--no-sandbox")
    for a in argumentos:
        opciones.add_argument(a)
    opciones.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3},
        "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                     "(KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36"})
    opciones.add_experimental_option("prefs", {"intl.accept_languages": "es-ES,es"})
    opciones.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    servicio = Service(CHROMEDRIVER, log_output=os.path.join(temporal, "chromedriver.log"),
                       env=dict(os.environ, LANGUAGE="es_ES:es", LANG="es_ES.UTF-8"))
    navegador = webdriver.Chrome(service=servicio, options=opciones)
    navegador.set_page_load_timeout(ESPERA)
    navegador.set_script_timeout(ESPERA)
    return navegador


class Pagina:
    """The steps a person takes on the page, each one waited for within a bound."""

    def __init__(self, navegador):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait

        self.d = navegador
        self.By = By
        self.WebDriverWait = WebDriverWait

    def esperar(self, condicion, que, segundos=ESPERA):
        from selenium.common.exceptions import TimeoutException

        try:
            return self.WebDriverWait(self.d, segundos, poll_frequency=0.1).until(
                lambda d: self._probar(condicion))
        except TimeoutException:
            raise Fallo("no pasó en %d s: %s%s" % (segundos, que, self._alerta_visible()))

    def _probar(self, condicion):
        try:
            return condicion(self.d)
        except Exception:  # an element replaced while it was read is read again
            return False

    def _alerta_visible(self):
        texto = self.js("const a = document.getElementById('alertaTexto');"
                        "return a ? a.innerText : '';")
        return "\nla página dice: " + texto.strip() if texto else ""

    def js(self, codigo, *argumentos):
        return self.d.execute_script(codigo, *argumentos)

    def elemento(self, id_):
        return self.d.find_element(self.By.ID, id_)

    def texto(self, id_):
        return self.js("const e = document.getElementById(arguments[0]);"
                       "return e ? e.textContent : '';", id_)

    def visible(self, selector):
        return self.js("const e = document.querySelector(arguments[0]);"
                       "return !!e && e.getClientRects().length > 0;", selector)

    def pulsar(self, elemento):
        # The message's action bar stays at the bottom: what is pressed comes to the middle.
        self.js("arguments[0].scrollIntoView({block: 'center'});", elemento)
        elemento.click()

    def pulsar_id(self, id_):
        self.pulsar(self.elemento(id_))


def recorrer(pagina, base, enlace, carpeta, puertos):
    d = pagina.d
    By = pagina.By

    paso("emparejar con " + enlace)
    d.get(enlace)
    pagina.esperar(lambda d: pagina.visible("#txtNombreDispositivo"), "el formulario de emparejar")
    pagina.elemento("txtNombreDispositivo").send_keys("Teléfono de prueba")
    pagina.pulsar_id("cmdEmparejar")
    pagina.esperar(lambda d: pagina.visible('#listaMensajes a[href="#/mensaje/ejemplo.fmg"]'),
                   "la lista de mensajes con ejemplo.fmg tras emparejar")
    sesion = pagina.texto("lblSesion")
    if "Teléfono de prueba" not in sesion or "dueño" not in sesion:
        raise Fallo("la cabecera no nombra al dispositivo como dueño: «%s»" % sesion)

    paso("abrir ejemplo.fmg")
    pagina.pulsar(d.find_element(By.CSS_SELECTOR, '#listaMensajes a[href="#/mensaje/ejemplo.fmg"]'))
    pagina.esperar(lambda d: pagina.texto("titMensaje") == "ejemplo.fmg"
                   and "columnas" in pagina.texto("lblColumnas"),
                   "ejemplo.fmg abierto con su cuenta de columnas")
    pagina.esperar(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#listaParrafos button")) >= 2,
                   "los párrafos de ejemplo.fmg")

    paso("cambiar el párrafo 2")
    pagina.pulsar(d.find_elements(By.CSS_SELECTOR, "#listaParrafos button")[1])
    pagina.esperar(lambda d: pagina.texto("titEditor") == "Párrafo 2", "el párrafo 2 en el editor")
    pagina.esperar(lambda d: pagina.texto("lblColumnas").startswith("Con este párrafo"),
                   "la cuenta con el párrafo 2 en el editor")
    antes = pagina.texto("lblColumnas")
    texto = pagina.elemento("txtMsjMensaje")
    pagina.js("arguments[0].focus(); arguments[0].setSelectionRange(arguments[0].value.length,"
              " arguments[0].value.length);", texto)
    texto.send_keys(TEXTO_NUEVO)
    pagina.esperar(lambda d: pagina.texto("lblColumnas") not in ("", antes),
                   "la cuenta de columnas cambia al escribir (antes: «%s»)" % antes)
    paso("capacidad: «%s» → «%s»" % (antes, pagina.texto("lblColumnas")))
    pagina.esperar(lambda d: pagina.visible("#marcaCambios"), "la marca de cambios sin guardar")

    paso("guardar párrafo y mensaje")
    pagina.pulsar_id("cmdParGuardar")
    pagina.esperar(lambda d: TEXTO_NUEVO.strip() in pagina.js(
        "return document.querySelectorAll('#listaParrafos li')[1].textContent"),
        "el párrafo 2 guardado en la lista")
    avisos = pagina.texto("avisosParrafo")
    if pagina.visible("#avisosParrafo"):
        raise Fallo("«Guardar párrafo» dio avisos: " + avisos)
    pagina.pulsar_id("cmdGuardarMensaje")
    pagina.esperar(lambda d: not pagina.visible("#marcaCambios"), "el mensaje guardado")
    with open(os.path.join(carpeta, "mensajes", "ejemplo.fmg"), "rb") as f:
        guardado = f.read().decode("cp1252")
    if "Abierto de lunes a sábado<2>" + TEXTO_NUEVO not in guardado:
        raise Fallo("mensajes/ejemplo.fmg no tiene el párrafo cambiado:\n" + guardado)

    paso("grabar en COM%s" % " y COM".join(str(n) for n in puertos))
    pagina.pulsar_id("cmdGrabarMensaje")
    pagina.esperar(lambda d: pagina.visible("#vistaGrabar") and all(
        pagina.visible("#chkPuerto%d" % n) for n in puertos),
        "la lista de carteles con COM%s" % " y COM".join(str(n) for n in puertos))
    for casilla in d.find_elements(By.CSS_SELECTOR, "#listaPuertos input[type=checkbox]"):
        if casilla.is_selected() != (int(casilla.get_attribute("value")) in puertos):
            pagina.pulsar(casilla)
    elegido = pagina.js("return document.getElementById('cboMensajeGrabar').value")
    if elegido != "ejemplo.fmg":
        raise Fallo("el mensaje para grabar es «%s», no ejemplo.fmg" % elegido)
    pagina.pulsar_id("cmdGrabTotal")
    pagina.esperar(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#listaProgreso .consejo:not([hidden])"))
                   == len(puertos), "el final de la grabación en los %d carteles" % len(puertos),
                   ESPERA_GRABACION)
    for n in puertos:
        fila = '#listaProgreso [data-puerto="%d"] .consejo' % n
        clase = pagina.js("return document.querySelector(arguments[0]).className", fila)
        consejo = pagina.js("return document.querySelector(arguments[0]).textContent", fila)
        if "verde" not in clase.split():
            raise Fallo("COM%d no quedó grabado: «%s»\n%s" % (n, consejo, pagina.texto("txtRegistro")))
        paso("COM%d: %s" % (n, consejo))

    errores = [l for l in d.get_log("browser")
               if l["level"] == "SEVERE" and "Content Security Policy" in l["message"]]
    if errores:
        raise Fallo("la página violó su Content-Security-Policy:\n" +
                    "\n".join(l["message"] for l in errores))


def minutos(hhmm):
    h, m = hhmm.split(":")
    return int(h) * 60 + int(m)


def hhmm(minuto):
    minuto %= 24 * 60
    return "%02d:%02d" % (minuto // 60, minuto % 60)


def historial(pagina, puertos):
    paso("historial")
    pagina.pulsar(pagina.d.find_element(pagina.By.CSS_SELECTOR, 'a[href="#/historial"]'))
    for n in puertos:
        pagina.esperar(lambda d: pagina.js(
            "return Array.from(document.querySelectorAll('#listaHistorial li')).some((li) =>"
            " li.querySelector('.puerto').textContent === arguments[0]"
            " && li.querySelector('.que').textContent === 'ejemplo.fmg'"
            " && li.querySelector('.desenlace.verde')"
            " && li.querySelector('.quien').textContent === 'Teléfono de prueba')", "COM%d" % n),
            "COM%d con ejemplo.fmg, sin errores y de «Teléfono de prueba» en el historial" % n)


def ventana_nueva(pagina, desde, hasta):
    """Adds a window to COM3 every day from `desde` to `hasta` ("HH:MM"); its index."""
    tarjeta = '#listaProgramacion [data-puerto="3"]'
    pagina.pulsar(pagina.d.find_element(pagina.By.CSS_SELECTOR,
                                        '[aria-label="Agregar ventana al COM3"]'))
    indice = pagina.js("return document.querySelectorAll(arguments[0] + ' fieldset.ventana')"
                       ".length - 1", tarjeta)
    base = "COM3v%d" % indice
    for dia in range(1, 8):
        casilla = pagina.elemento("chkDia%sd%d" % (base, dia))
        if not casilla.is_selected():
            pagina.pulsar(casilla)
    # A time input types differently in each locale: its value is set as a person's would end.
    for campo, valor in (("inicio", desde), ("fin", hasta)):
        pagina.js("const e = document.getElementById(arguments[0]); e.value = arguments[1];"
                  "e.dispatchEvent(new Event('input', {bubbles: true}));"
                  "e.dispatchEvent(new Event('change', {bubbles: true}));",
                  "txt%s%s" % (campo, base), valor)
    if pagina.js("return document.getElementById(arguments[0]).value", "cboMensaje" + base) \
            != "ejemplo.fmg":
        raise Fallo("la ventana nueva no ofrece ejemplo.fmg como mensaje")


def programar(pagina, carpeta):
    d = pagina.d
    tarjeta = '#listaProgramacion [data-puerto="3"]'
    archivo = os.path.join(carpeta, "servidor", "programacion.json")

    paso("programar COM3 con una ventana que abarca ahora")
    pagina.pulsar(d.find_element(pagina.By.CSS_SELECTOR, 'a[href="#/programacion"]'))
    pagina.esperar(lambda d: re.search(r"ahora \S+ \d\d:\d\d", pagina.texto("lblZona")),
                   "la hora de la tienda en la programación")
    ahora = minutos(re.search(r"(\d\d:\d\d)$", pagina.texto("lblZona")).group(1))
    desde, hasta = hhmm(ahora - 60), hhmm(ahora + 120)
    pagina.elemento("txtPuertoNuevo").send_keys("3")
    pagina.pulsar_id("cmdAgregarCartel")
    pagina.esperar(lambda d: pagina.visible(tarjeta + ' [aria-label="Agregar ventana al COM3"]'),
                   "los controles de las ventanas del COM3")
    ventana_nueva(pagina, desde, hasta)
    pagina.esperar(lambda d: pagina.visible("#marcaProgramacion"), "la marca de cambios sin guardar")
    pagina.pulsar_id("cmdGuardarProgramacion")
    esperado = "Ahora: ejemplo.fmg hasta las " + hasta
    pagina.esperar(lambda d: pagina.js(
        "const p = document.querySelector(arguments[0] + ' .ahora');"
        "return p ? p.textContent.startsWith(arguments[1]) : false;", tarjeta, esperado)
        and not pagina.visible("#marcaProgramacion"),
        "«%s» en el COM3 tras guardar" % esperado)
    actual = pagina.js("return Array.from(document.querySelectorAll(arguments[0] + "
                       "' .dia.hoy .tramo.actual .nombre'), (e) => e.textContent)", tarjeta)
    if actual != ["ejemplo.fmg"]:
        raise Fallo("la semana del COM3 no marca ejemplo.fmg ahora: %s" % actual)
    with open(archivo, encoding="utf-8") as f:
        guardada = f.read()
    if '"%s"' % desde not in guardada or '"%s"' % hasta not in guardada:
        raise Fallo("%s no tiene la ventana de %s a %s:\n%s" % (archivo, desde, hasta, guardada))

    paso("una ventana que se solapa")
    ventana_nueva(pagina, desde, hasta)
    pagina.pulsar_id("cmdGuardarProgramacion")
    pagina.esperar(lambda d: pagina.visible("#erroresProgramacion")
                   and "solapan" in pagina.texto("listaErroresProgramacion"),
                   "el solapamiento que dice el servidor junto al formulario")
    paso("el servidor dice: " + pagina.texto("listaErroresProgramacion"))
    with open(archivo, encoding="utf-8") as f:
        if f.read() != guardada:
            raise Fallo("una programación rechazada cambió " + archivo)


def como_operador(pagina, cartel, carpeta, entorno):
    paso("emparejar un operador")
    salida = subprocess.run([cartel, "--carpeta", carpeta, "dispositivos", "emparejar", "--rol",
                             "operador"], env=entorno, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=ESPERA)
    texto = salida.stdout.decode("utf-8", "replace")
    enlace = re.search(r"https?://127\.0\.0\.1:\d+/emparejar\?codigo=[A-Za-z0-9-]+", texto)
    if salida.returncode != 0 or not enlace:
        raise Fallo("cartel dispositivos emparejar no dio un enlace (código %d):\n%s%s" % (
            salida.returncode, texto, salida.stderr.decode("utf-8", "replace")))
    pagina.d.delete_all_cookies()
    pagina.d.get(enlace.group(0))
    pagina.esperar(lambda d: pagina.visible("#txtNombreDispositivo"), "el formulario de emparejar")
    pagina.elemento("txtNombreDispositivo").send_keys("Caja")
    pagina.pulsar_id("cmdEmparejar")
    pagina.esperar(lambda d: "operador" in pagina.texto("lblSesion"), "la sesión del operador")
    pagina.d.get(pagina.d.current_url.split("#")[0] + "#/programacion")
    tarjeta = '#listaProgramacion [data-puerto="3"]'
    pagina.esperar(lambda d: pagina.visible(tarjeta + " .ahora")
                   and "ejemplo.fmg" in pagina.js(
                       "return document.querySelector(arguments[0] + ' .ventanas').textContent",
                       tarjeta), "la programación del COM3, en palabras, para el operador")
    for selector in ("#panelEdicion", "#barraProgramacion", ".editar-ventanas",
                     "#listaProgramacion select", "#listaProgramacion input"):
        if pagina.visible(selector):
            raise Fallo("un operador ve «%s» en la programación" % selector)


def falta_navegador():
    for programa in (CHROMIUM, CHROMEDRIVER):
        if not os.access(programa, os.X_OK):
            return programa + " no está instalado"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "falta python3-selenium"
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cartel")
    parser.add_argument("cartel_virtual")
    parser.add_argument("temporal")
    parser.add_argument("--datos", help="la carpeta con tipografias/ y mensajes/ "
                        "(por omisión, datos-cartel junto a CARTEL)")
    args = parser.parse_args()

    motivo = falta_navegador()
    if motivo:
        print("navegador: se omite: " + motivo, flush=True)
        return SALTAR

    datos = args.datos or os.path.join(os.path.dirname(os.path.abspath(args.cartel)), "datos-cartel")
    os.makedirs(args.temporal, exist_ok=True)
    entorno = entorno_programas()
    procesos = []
    navegador = None
    puertos = [3, 5]
    try:
        carpeta = preparar_carpeta(datos, args.temporal)
        memorias = [iniciar_cartel_virtual(args.cartel_virtual, carpeta, n, entorno, procesos)
                    for n in puertos]
        base, enlace = iniciar_servidor(args.cartel, carpeta, entorno, procesos)
        navegador = abrir_navegador(args.temporal)
        pagina = Pagina(navegador)
        recorrer(pagina, base, enlace, carpeta, puertos)
        historial(pagina, puertos)
        programar(pagina, carpeta)
        como_operador(pagina, args.cartel, carpeta, entorno)
        for memoria in memorias:
            if not os.path.isfile(memoria) or os.path.getsize(memoria) == 0:
                raise Fallo("el cartel virtual no escribió su memoria en " + memoria)
    except (Fallo, OSError) as e:
        print("navegador: FALLA: %s" % e, file=sys.stderr, flush=True)
        return 1
    finally:
        if navegador is not None:
            try:
                navegador.quit()
            except Exception as e:  # the browser may be gone already
                print("navegador: al cerrar Chromium: %s" % e, file=sys.stderr)
        for p in reversed(procesos):
            p.detener()
    paso("todo bien")
    return 0


if __name__ == "__main__":
    sys.exit(main())
