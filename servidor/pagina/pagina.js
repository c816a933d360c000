// The page of `cartel servir`: it shows what the server answers and sends what the user does.
// Every rule of the message (counting, the checks of "Guardar párrafo", the effects, the
// names) is the server's: the page asks and shows the answer in the server's own words.
'use strict';

(() => {
    const $ = (id) => document.getElementById(id);
    const SIN_CONEXION = 'No se pudo conectar con el servidor.';

    const estado = {
        sesion: null, // {nombre, rol, servidor, reglas}
        efectos: [],
        fuentes: [],
        mensajes: [],
        // The message open: {nombre, etag (null until it exists on the server), espacio,
        // unidos, parrafos: [{fuente, texto, separacion, ignorar}]}
        mensaje: null,
        guardado: '', // the message's values as last opened or saved
        editor: 0, // the paragraph in the editor, from 1; 0 for none
        borrador: null, // what the editor holds
        enEditor: '', // the editor as last shown or stored
        cuenta: null, // the last answer of /api/contar
        ruta: '',
    };

    const esDueno = () => estado.sesion && estado.sesion.rol === 'dueño';
    const reglas = () => (estado.sesion && estado.sesion.reglas) || {};

    // ---- Requests ------------------------------------------------------------------------

    class ErrorPedido extends Error {
        constructor(codigo, texto, datos) {
            super(texto);
            this.codigo = codigo;
            this.datos = datos;
        }
    }

    function csrf() {
        const m = document.cookie.match(/(?:^|;\s*)cartel_csrf=([^;]*)/);
        return m ? decodeURIComponent(m[1]) : '';
    }

    // One request to the server. A failed answer throws ErrorPedido with the server's
    // `error` text; a request that never reaches the server throws it with code 0.
    async function pedir(metodo, ruta, cuerpo, cabeceras) {
        const h = Object.assign({ Accept: 'application/json' }, cabeceras || {});
        if (metodo !== 'GET' && metodo !== 'HEAD') h['X-Cartel-Csrf'] = csrf();
        if (cuerpo !== undefined) h['Content-Type'] = 'application/json';
        let r;
        try {
            r = await fetch(ruta, {
                method: metodo,
                headers: h,
                body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
                credentials: 'same-origin',
                cache: 'no-store',
            });
        } catch (e) {
            throw new ErrorPedido(0, SIN_CONEXION, null);
        }
        let datos = null;
        if (r.status !== 204 && (r.headers.get('Content-Type') || '').includes('json')) {
            try {
                datos = await r.json();
            } catch (e) {
                datos = null;
            }
        }
        if (r.status === 401 && !ruta.startsWith('/api/emparejar')) {
            mostrarSinSesion();
        }
        if (!r.ok) {
            const texto = (datos && datos.error) ||
                `El servidor no pudo atender el pedido (error ${r.status}).`;
            throw new ErrorPedido(r.status, texto, datos);
        }
        return { codigo: r.status, datos, etag: r.headers.get('ETag') };
    }

    // A list the server gives, or null once the reason it could not is shown.
    async function pedirLista(ruta, campo) {
        try {
            return (await pedir('GET', ruta)).datos[campo] || [];
        } catch (e) {
            avisarError(e);
            return null;
        }
    }

    const rutaMensaje = (nombre) => '/api/mensajes/' + encodeURIComponent(nombre);

    // ---- What the user is told -----------------------------------------------------------

    // The alert region stays in the page, empty, so that what is put in it is read out.
    function avisar(texto, lista) {
        $('alertaTexto').textContent = texto;
        llenarLista($('alertaLista'), lista || []);
        $('alerta').classList.add('con-aviso');
        $('cmdCerrarAlerta').hidden = false;
    }

    function quitarAviso() {
        $('alerta').classList.remove('con-aviso');
        $('cmdCerrarAlerta').hidden = true;
        $('alertaTexto').textContent = '';
        llenarLista($('alertaLista'), []);
    }

    // A failed request said in the alert region; a lost session has its own view.
    function avisarError(e) {
        if (!(e instanceof ErrorPedido)) {
            console.error(e);
            avisar(String(e && e.message ? e.message : e));
            return;
        }
        if (e.codigo === 401) return;
        avisar(e.message, e.datos && Array.isArray(e.datos.errores) ? e.datos.errores : []);
    }

    // Polite announcement for a screen reader of something done.
    function anunciar(texto) {
        const a = $('anuncio');
        a.textContent = '';
        requestAnimationFrame(() => {
            a.textContent = texto;
        });
    }

    function llenarLista(ul, textos) {
        ul.replaceChildren(
            ...textos.map((t) => {
                const li = document.createElement('li');
                li.textContent = t;
                return li;
            }));
        ul.hidden = textos.length === 0;
    }

    function crear(etiqueta, propiedades, hijos) {
        const e = document.createElement(etiqueta);
        Object.assign(e, propiedades || {});
        if (hijos) e.append(...hijos);
        return e;
    }

    // A question with buttons, answered with the value of the button pressed ('' when the
    // dialog is closed with Escape).
    function preguntar(titulo, texto, botones) {
        const dlg = $('dlgPregunta');
        $('dlgTitulo').textContent = titulo;
        $('dlgTexto').textContent = texto;
        $('dlgBotones').replaceChildren(
            ...botones.map((b, i) => crear('button', {
                value: b.valor,
                textContent: b.texto,
                className: i === 0 ? '' : 'secundario',
            })));
        dlg.returnValue = '';
        return new Promise((resolver) => {
            dlg.addEventListener('close', () => resolver(dlg.returnValue), { once: true });
            dlg.showModal();
        });
    }

    async function confirmar(titulo, texto) {
        return (await preguntar(titulo, texto, [
            { valor: 'si', texto: 'Sí' },
            { valor: 'no', texto: 'No' },
        ])) === 'si';
    }

    function enfocar(id) {
        const e = $(id);
        if (e) e.focus({ preventScroll: false });
    }

    // Runs `hacer` `espera` ms after the last call, never twice at once: a call while it
    // runs runs it once more afterwards, with what is current then.
    function pedidoUnico(hacer, espera) {
        let temporizador = 0;
        let enCurso = false;
        let otraVez = false;
        const correr = async () => {
            temporizador = 0;
            if (enCurso) {
                otraVez = true;
                return;
            }
            enCurso = true;
            try {
                await hacer();
            } catch (e) {
                avisarError(e);
            } finally {
                enCurso = false;
                if (otraVez) {
                    otraVez = false;
                    correr();
                }
            }
        };
        return (ya) => {
            clearTimeout(temporizador);
            temporizador = setTimeout(correr, ya ? 0 : espera);
        };
    }

    // ---- Views -----------------------------------------------------------------------------

    function mostrarVista(id, foco) {
        for (const v of document.querySelectorAll('main > .vista')) v.hidden = v.id !== id;
        for (const a of document.querySelectorAll('#navSecciones a')) {
            const actual = a.dataset.vista === id ||
                (id === 'vistaMensaje' && a.dataset.vista === 'vistaMensajes');
            if (actual) a.setAttribute('aria-current', 'page');
            else a.removeAttribute('aria-current');
        }
        if (id !== 'vistaMensaje') Movimiento.detener();
        if (id !== 'vistaProgramacion') dejarDeSeguirProgramacion();
        if (foco !== false) {
            const titulo = document.querySelector(`#${id} h2`);
            if (titulo) titulo.focus({ preventScroll: true });
            window.scrollTo(0, 0);
        }
    }

    function mostrarSinSesion() {
        estado.sesion = null;
        $('navSecciones').hidden = true;
        $('lblSesion').hidden = true;
        mostrarVista('vistaSinSesion');
    }

    function aplicarRol() {
        const dueno = esDueno();
        for (const e of document.querySelectorAll('.solo-dueno')) {
            if (e.id === 'panelEditor') continue; // shown with a paragraph in the editor
            e.hidden = !dueno;
        }
    }

    async function cargarSesion() {
        let r;
        try {
            r = await pedir('GET', '/api/sesion');
        } catch (e) {
            if (e.codigo !== 401) {
                avisarError(e);
                mostrarVista('vistaCargando', false);
            }
            return;
        }
        estado.sesion = r.datos;
        const s = r.datos;
        const rol = s.rol === 'dueño' ? 'dueño' : 'operador';
        $('lblSesion').textContent = `${s.nombre} · ${rol}` + (s.servidor ? ` · ${s.servidor}` : '');
        $('lblSesion').hidden = false;
        $('navSecciones').hidden = false;
        aplicarRol();
        if (esDueno()) {
            try {
                const [efectos, fuentes] = await Promise.all(
                    [pedir('GET', '/api/efectos'), pedir('GET', '/api/fuentes')]);
                estado.efectos = efectos.datos.efectos || [];
                estado.fuentes = fuentes.datos.fuentes || [];
                pintarEfectos();
            } catch (e) {
                avisarError(e);
            }
        }
        await seguirRuta();
    }

    // #/mensajes, #/mensaje/NOMBRE, #/grabar, #/programacion, #/historial, #/dispositivos
    async function seguirRuta() {
        if (!estado.sesion) return;
        const hash = location.hash || '#/mensajes';
        const abrir = hash.match(/^#\/mensaje\/(.+)$/);
        if (abrir) {
            const nombre = decodeURIComponent(abrir[1]);
            if (estado.mensaje && estado.mensaje.nombre === nombre) {
                mostrarVista('vistaMensaje');
                Movimiento.seguir();
            } else if (await dejarMensaje()) {
                await abrirMensaje(nombre);
            } else {
                history.replaceState(null, '', estado.ruta);
                return;
            }
        } else if (hash === '#/grabar') {
            mostrarVista('vistaGrabar');
            await Promise.all([cargarPuertos(), cargarMensajes(), retomarGrabacion()]);
        } else if (hash === '#/programacion') {
            mostrarVista('vistaProgramacion');
            seguirProgramacion();
            if (esDueno()) await cargarMensajes();
            await cargarProgramacion(false);
        } else if (hash === '#/historial') {
            mostrarVista('vistaHistorial');
            await cargarHistorial();
        } else if (hash === '#/dispositivos' && esDueno()) {
            mostrarVista('vistaDispositivos');
            await cargarDispositivos();
        } else {
            mostrarVista('vistaMensajes');
            await cargarMensajes();
        }
        estado.ruta = location.hash || '#/mensajes';
    }

    // ---- Pairing -----------------------------------------------------------------------------

    function mostrarEmparejar() {
        const codigo = new URLSearchParams(location.search).get('codigo');
        if (codigo) {
            $('txtCodigo').value = codigo;
            $('campoCodigo').hidden = true;
        }
        mostrarVista('vistaEmparejar', false);
        enfocar('txtNombreDispositivo');
    }

    async function emparejar(ev) {
        ev.preventDefault();
        quitarAviso();
        const boton = $('cmdEmparejar');
        boton.disabled = true;
        let esperar = 0;
        try {
            await pedir('POST', '/api/emparejar', {
                codigo: $('txtCodigo').value.trim(),
                nombre: $('txtNombreDispositivo').value.trim(),
            });
            history.replaceState(null, '', '/#/mensajes');
            anunciar('Dispositivo emparejado.');
            await cargarSesion();
        } catch (e) {
            avisarError(e);
            if (e.codigo === 403) {
                // A code typed wrong can be typed again; one from the QR code cannot.
                $('campoCodigo').hidden = false;
                enfocar('txtCodigo');
            }
            if (e.datos && e.datos.esperar) esperar = Number(e.datos.esperar) || 0;
        } finally {
            setTimeout(() => {
                boton.disabled = false;
            }, esperar * 1000);
        }
    }

    // ---- The messages ------------------------------------------------------------------------

    // An instant in the browser's own zone or, given `zona`, in that one (the shop's, for what
    // the schedule and the history tell).
    function fecha(iso, zona) {
        const d = new Date(iso);
        if (isNaN(d)) return '';
        const forma = { dateStyle: 'short', timeStyle: 'short' };
        try {
            return d.toLocaleString('es', zona ? Object.assign({ timeZone: zona }, forma) : forma);
        } catch (e) {
            return d.toLocaleString('es', forma); // a zone this browser does not know
        }
    }

    async function cargarMensajes() {
        const mensajes = await pedirLista('/api/mensajes', 'mensajes');
        if (!mensajes) return;
        estado.mensajes = mensajes;
        const lista = $('listaMensajes');
        lista.replaceChildren(...estado.mensajes.map((m) => {
            const abierto = estado.mensaje && estado.mensaje.nombre === m.nombre;
            const a = crear('a', { href: '#/mensaje/' + encodeURIComponent(m.nombre) }, [
                crear('strong', { textContent: m.nombre }),
                crear('span', {
                    className: 'detalle',
                    textContent: `${fecha(m.modificado)} · ${m.bytes} bytes` +
                        (abierto && cambiosSinGuardar() ? ' · cambios sin guardar' : ''),
                }),
            ]);
            return crear('li', {}, [a]);
        }));
        $('lblSinMensajes').hidden = estado.mensajes.length > 0;
        const cbo = $('cboMensajeGrabar');
        const elegido = cbo.value || (estado.mensaje && estado.mensaje.etag && estado.mensaje.nombre);
        cbo.replaceChildren(...estado.mensajes.map(
            (m) => crear('option', { value: m.nombre, textContent: m.nombre })));
        if (elegido) cbo.value = elegido;
    }

    async function nuevoMensaje(ev) {
        ev.preventDefault();
        quitarAviso();
        const nombre = $('txtNombreNuevo').value.trim();
        if (!nombre || !(await dejarMensaje())) return;
        // The server names a file: it refuses a bad name and finds one that exists.
        try {
            await pedir('GET', rutaMensaje(nombre));
            avisar(`Ya hay un mensaje «${nombre}»: ábralo de la lista o elija otro nombre.`);
            return;
        } catch (e) {
            if (e.codigo !== 404) {
                avisarError(e);
                return;
            }
        }
        const completo = /\.fmg$/i.test(nombre) ? nombre : nombre + '.fmg';
        const r = reglas();
        tomarMensaje({
            nombre: completo,
            etag: null,
            espacio: r.espacioInicial !== undefined ? r.espacioInicial : 3,
            unidos: false,
            parrafos: [],
            avisos: [],
        });
        estado.guardado = ''; // a new message is unsaved until its first PUT
        $('txtNombreNuevo').value = '';
        history.pushState(null, '', '#/mensaje/' + encodeURIComponent(completo));
        estado.ruta = location.hash;
        mostrarVista('vistaMensaje');
        pintarMensaje();
        anunciar(`Mensaje nuevo ${completo}.`);
    }

    function valoresMensaje(m) {
        return JSON.stringify({ espacio: m.espacio, unidos: m.unidos, parrafos: m.parrafos });
    }

    function tomarMensaje(datos) {
        estado.mensaje = {
            nombre: datos.nombre,
            etag: datos.etag,
            espacio: datos.espacio,
            unidos: datos.unidos,
            parrafos: (datos.parrafos || []).map(copiaParrafo),
        };
        estado.guardado = valoresMensaje(estado.mensaje);
        estado.cuenta = null;
        llenarLista($('avisosMensaje'), datos.avisos || []);
        if (estado.mensaje.parrafos.length > 0) mostrarParrafo(1);
        else cerrarEditor();
    }

    const copiaParrafo = (p) => ({
        fuente: p.fuente || '',
        texto: p.texto || '',
        separacion: Number(p.separacion) || 0,
        ignorar: !!p.ignorar,
    });

    async function abrirMensaje(nombre) {
        quitarAviso();
        let r;
        try {
            r = await pedir('GET', rutaMensaje(nombre));
        } catch (e) {
            avisarError(e);
            if (estado.mensaje) history.replaceState(null, '', estado.ruta);
            else history.replaceState(null, '', '#/mensajes');
            return;
        }
        const datos = r.datos;
        if (!datos.etag && r.etag) datos.etag = r.etag;
        tomarMensaje(datos);
        mostrarVista('vistaMensaje');
        pintarMensaje();
    }

    const editorCambiado = () => estado.editor > 0 && JSON.stringify(estado.borrador) !== estado.enEditor;

    function cambiosSinGuardar() {
        const m = estado.mensaje;
        if (!m) return false;
        return !m.etag || editorCambiado() || valoresMensaje(m) !== estado.guardado;
    }

    // Before another message replaces the open one: the composer's question when something
    // would be lost.
    async function dejarMensaje() {
        if (!cambiosSinGuardar() || !esDueno()) return true;
        return confirmar('Abrir mensaje',
            'Se perderán los cambios hechos al párrafo actual.\nDesea continuar?');
    }

    function marcarCambios() {
        $('marcaCambios').hidden = !cambiosSinGuardar();
    }

    function pintarMensaje() {
        const m = estado.mensaje;
        $('titMensaje').textContent = m.nombre;
        pintarParrafos();
        pintarEditor();
        marcarCambios();
        if (esDueno()) contarYa(true);
        else pedirCuadrosGuardados();
        if (!esDueno()) pintarCuentaGuardada();
    }

    function primerasPalabras(texto) {
        const t = texto.replace(/\s+/g, ' ').trim();
        return t.length > 60 ? t.slice(0, 59) + '…' : t;
    }

    function pintarParrafos() {
        const m = estado.mensaje;
        const filas = m.parrafos.map((p, i) => ({ p, numero: i + 1, guardado: true }));
        if (estado.editor > m.parrafos.length) {
            filas.push({ p: estado.borrador, numero: estado.editor, guardado: false });
        }
        const cuentas = estado.cuenta ? estado.cuenta.parrafos || [] : [];
        $('listaParrafos').replaceChildren(...filas.map(({ p, numero, guardado }) => {
            const detalles = [p.fuente || 'sin fuente'];
            const c = cuentas[numero - 1];
            if (c && guardado) detalles.push(`${c.columnas} columnas`);
            if (p.ignorar) detalles.push('ignorado');
            if (!guardado) detalles.push('nuevo, sin guardar');
            const partes = [
                crear('strong', { textContent: `Párrafo ${numero}` }),
                crear('span', { className: 'texto', textContent: primerasPalabras(p.texto) || '(sin texto guardado)' }),
                crear('span', { className: 'detalle', textContent: detalles.join(' · ') }),
            ];
            let elemento;
            if (esDueno()) {
                elemento = crear('button', { type: 'button', className: 'parrafo' }, partes);
                elemento.addEventListener('click', () => elegirParrafo(numero));
                if (numero === estado.editor) elemento.setAttribute('aria-current', 'true');
            } else {
                elemento = crear('div', { className: 'parrafo' }, partes);
            }
            return crear('li', { className: p.ignorar ? 'ignorado' : '' }, [elemento]);
        }));
        $('lblSinParrafos').hidden = filas.length > 0;
    }

    // ---- The editor ---------------------------------------------------------------------------

    function mostrarParrafo(numero) {
        estado.editor = numero;
        const m = estado.mensaje;
        estado.borrador = numero <= m.parrafos.length ? copiaParrafo(m.parrafos[numero - 1]) : {
            fuente: '',
            texto: '',
            separacion: reglas().separacionInicial !== undefined ? reglas().separacionInicial : 1,
            ignorar: false,
        };
        estado.enEditor = JSON.stringify(estado.borrador);
        llenarLista($('avisosParrafo'), []);
    }

    function cerrarEditor() {
        estado.editor = 0;
        estado.borrador = null;
        estado.enEditor = '';
    }

    function pintarEditor() {
        const panel = $('panelEditor');
        panel.hidden = !esDueno() || estado.editor === 0;
        if (panel.hidden) return;
        const b = estado.borrador;
        $('titEditor').textContent = `Párrafo ${estado.editor}`;
        $('txtMsjMensaje').value = b.texto;
        const cbo = $('cboFuente');
        const nombres = estado.fuentes.slice();
        if (b.fuente && !nombres.includes(b.fuente)) nombres.push(b.fuente);
        cbo.replaceChildren(
            crear('option', { value: '', textContent: '(elija una fuente)' }),
            ...nombres.map((f) => crear('option', { value: f, textContent: f })));
        cbo.value = b.fuente;
        pintarSeparacion();
        $('chkMsjIgnora').checked = b.ignorar;
    }

    function pintarSeparacion() {
        const s = estado.borrador.separacion;
        $('txtMsjSeparSepar').value = String(s);
        $('txtMsjSeparSepar').textContent = String(s);
        const maxima = reglas().separacionMaxima !== undefined ? reglas().separacionMaxima : 5;
        $('cmdMsjSeparMenos').disabled = s <= 0;
        $('cmdMsjSeparMas').disabled = s >= maxima;
    }

    function pintarEfectos() {
        $('listaEfectos').replaceChildren(...estado.efectos.map((e) => {
            const muestra = crear('span', { className: 'codigo', textContent: e.codigo });
            const b = crear('button', { type: 'button', className: 'efecto' },
                [muestra, crear('span', { textContent: e.nombre || e.entrada })]);
            b.style.setProperty('--color-efecto', e.color);
            b.setAttribute('aria-label', `Agregar ${e.entrada}`);
            b.title = e.entrada;
            b.addEventListener('click', () => insertarEfecto(e.codigo));
            return b;
        }));
    }

    // The code goes before the caret or the selection, which it does not replace; the caret
    // ends just after it.
    function insertarEfecto(codigo) {
        const t = $('txtMsjMensaje');
        const posicion = t.selectionStart;
        t.value = t.value.slice(0, posicion) + codigo + t.value.slice(posicion);
        t.focus();
        t.setSelectionRange(posicion + codigo.length, posicion + codigo.length);
        cambioEnEditor();
    }

    function cambioEnEditor() {
        const b = estado.borrador;
        b.texto = $('txtMsjMensaje').value;
        b.fuente = $('cboFuente').value;
        b.ignorar = $('chkMsjIgnora').checked;
        marcarCambios();
        contar();
        pedirCuadros();
    }

    function cambiarSeparacion(paso) {
        const maxima = reglas().separacionMaxima !== undefined ? reglas().separacionMaxima : 5;
        const b = estado.borrador;
        const nueva = b.separacion + paso;
        if (nueva < 0 || nueva > maxima) return;
        b.separacion = nueva;
        pintarSeparacion();
        cambioEnEditor();
    }

    // Leaving a paragraph with changes asks, as the composer does, whether to store them.
    async function dejarParrafo() {
        if (!editorCambiado()) return true;
        const respuesta = await preguntar('Párrafos',
            `¿Guardar los cambios del párrafo ${estado.editor}?`, [
                { valor: 'si', texto: 'Sí' },
                { valor: 'no', texto: 'No' },
                { valor: 'cancelar', texto: 'Cancelar' },
            ]);
        if (respuesta === 'si') return guardarParrafo();
        return respuesta === 'no';
    }

    async function elegirParrafo(numero) {
        if (numero === estado.editor) {
            enfocar('txtMsjMensaje');
            return;
        }
        if (!(await dejarParrafo())) return;
        mostrarParrafo(numero);
        pintarParrafos();
        pintarEditor();
        marcarCambios();
        contarYa(true);
        enfocar('titEditor');
    }

    async function nuevoParrafo() {
        if (!(await dejarParrafo())) return;
        // At the maximum the composer says so and adds nothing.
        if (estado.mensaje.parrafos.length >= (reglas().parrafosMaximos || Infinity)) {
            avisar(reglas().avisoMaximoParrafos || '');
            return;
        }
        mostrarParrafo(estado.mensaje.parrafos.length + 1);
        pintarParrafos();
        pintarEditor();
        marcarCambios();
        contarYa(true);
        enfocar('txtMsjMensaje');
    }

    // The message as it stands, with the editor's paragraph in its place.
    function mensajeEditado() {
        const m = estado.mensaje;
        const parrafos = m.parrafos.map(copiaParrafo);
        if (estado.editor > 0) parrafos[estado.editor - 1] = copiaParrafo(estado.borrador);
        return { espacio: m.espacio, unidos: m.unidos, parrafos };
    }

    function pintarCuenta(c) {
        estado.cuenta = c;
        const columnas = $('lblColumnas');
        columnas.textContent = c.textoColumnas || '';
        columnas.classList.toggle('excedida', !!c.excedida);
        const capacidad = $('lblMsjCapacidad');
        capacidad.textContent = c.textoCapacidad || '';
        capacidad.classList.toggle('excedida', !!c.excedida);
        $('lblMasLargos').textContent = c.masLargos || '';
        $('lblMasLargos').hidden = !c.masLargos;
        const p = estado.editor > 0 && c.parrafos ? c.parrafos[estado.editor - 1] : null;
        const faltan = p && p.sinDiseno ? Array.from(p.sinDiseno) : [];
        $('lblSinDiseno').textContent = faltan.length ? 'Sin diseño en la fuente: ' + faltan.join(' ') : '';
        $('lblSinDiseno').hidden = faltan.length === 0;
    }

    async function contarAhora() {
        if (!estado.mensaje || !esDueno()) return;
        const mensaje = estado.mensaje;
        const cuerpo = Object.assign(mensajeEditado(), { editor: estado.editor });
        const r = await pedir('POST', '/api/contar', cuerpo);
        if (mensaje !== estado.mensaje) return;
        pintarCuenta(r.datos);
        pintarParrafos();
    }

    const contar = pedidoUnico(contarAhora, 300);
    const contarYa = (cuadros) => {
        contar(true);
        if (cuadros) pedirCuadros(true);
    };

    // The count of the message as saved, for a device that does not edit.
    async function pintarCuentaGuardada() {
        const m = estado.mensaje;
        try {
            const r = await pedir('POST', '/api/contar',
                { espacio: m.espacio, unidos: m.unidos, parrafos: m.parrafos, editor: 0 });
            if (m === estado.mensaje) {
                pintarCuenta(r.datos);
                pintarParrafos();
            }
        } catch (e) {
            avisarError(e);
        }
    }

    // "Guardar párrafo": the server counts the message with this paragraph and says whether
    // the composer would store it, and with which messages.
    async function guardarParrafo() {
        const k = estado.editor;
        if (k === 0) return false;
        const mensaje = estado.mensaje;
        const borrador = copiaParrafo(estado.borrador);
        let r;
        try {
            r = await pedir('POST', '/api/contar', Object.assign(mensajeEditado(), { editor: k }));
        } catch (e) {
            avisarError(e);
            return false;
        }
        if (mensaje !== estado.mensaje || k !== estado.editor) return false;
        const p = (r.datos.parrafos || [])[k - 1] || { guardable: false, avisos: [] };
        llenarLista($('avisosParrafo'), p.avisos || []);
        if (p.avisos && p.avisos.length) anunciar(p.avisos.join(' '));
        if (!p.guardable) {
            enfocar('txtMsjMensaje');
            return false;
        }
        mensaje.parrafos[k - 1] = borrador;
        estado.enEditor = JSON.stringify(borrador);
        pintarCuenta(r.datos);
        pintarParrafos();
        marcarCambios();
        pedirCuadros(true);
        anunciar(`Párrafo ${k} guardado.`);
        return true;
    }

    // ---- Saving -------------------------------------------------------------------------------

    // "Guardar mensaje": the paragraph in the editor is stored first (a refused one is told and
    // the saving goes on with the paragraph as it was), then the file replaced if nobody changed
    // it meanwhile (`etagForzada` overwrites the copy that has that tag).
    async function guardarMensaje(etagForzada) {
        quitarAviso();
        const m = estado.mensaje;
        if (!m) return false;
        if (editorCambiado()) await guardarParrafo();
        const cuerpo = { espacio: m.espacio, unidos: m.unidos, parrafos: m.parrafos.map(copiaParrafo) };
        const etag = etagForzada || m.etag;
        const cabeceras = etag ? { 'If-Match': etag } : { 'If-None-Match': '*' };
        const boton = $('cmdGuardarMensaje');
        boton.disabled = true;
        try {
            const r = await pedir('PUT', rutaMensaje(m.nombre), cuerpo, cabeceras);
            m.etag = (r.datos && r.datos.etag) || r.etag || m.etag;
            estado.guardado = JSON.stringify(cuerpo);
            llenarLista($('avisosMensaje'), (r.datos && r.datos.avisos) || []);
            marcarCambios();
            anunciar(`Mensaje ${m.nombre} guardado.`);
            cargarMensajes();
            return true;
        } catch (e) {
            if (e.codigo === 412 && e.datos && e.datos.actual) return conflicto(e.datos.actual);
            avisarError(e);
            if (e.codigo === 422 && e.datos && e.datos.avisos) llenarLista($('alertaLista'), e.datos.avisos);
            return false;
        } finally {
            boton.disabled = false;
        }
    }

    // Someone else saved the message meanwhile: load theirs or write ours over it.
    async function conflicto(actual) {
        const m = estado.mensaje;
        const respuesta = await preguntar('El mensaje cambió',
            `Otra persona guardó «${m.nombre}» mientras usted lo editaba. Puede cargar lo que ` +
            'guardó la otra persona (se pierden sus cambios) o guardar el suyo encima (se ' +
            'pierden los de la otra persona).', [
                { valor: 'encima', texto: 'Guardar el mío encima' },
                { valor: 'cargar', texto: 'Cargar el de la otra persona' },
                { valor: '', texto: 'Cancelar' },
            ]);
        if (respuesta === 'encima') return guardarMensaje(actual.etag);
        if (respuesta === 'cargar') {
            tomarMensaje(actual);
            pintarMensaje();
            anunciar(`Se cargó «${m.nombre}» tal como está guardado.`);
            enfocar('titMensaje');
        }
        return false;
    }

    // ---- The message in motion ---------------------------------------------------------------

    const Movimiento = {
        cuadros: [], // [{columnas: Uint8Array, ms}]
        ancho: 0,
        alto: 7,
        indice: 0,
        temporizador: 0,
        enPausa: window.matchMedia('(prefers-reduced-motion: reduce)').matches,

        tomar(datos) {
            this.detener();
            this.ancho = datos.ancho || 0;
            this.alto = datos.alto || 7;
            this.cuadros = (datos.cuadros || []).map(([b64, ms]) => {
                const binario = atob(b64);
                const columnas = new Uint8Array(binario.length);
                for (let i = 0; i < binario.length; ++i) columnas[i] = binario.charCodeAt(i);
                return { columnas, ms: Math.max(Number(ms) || 0, 10) };
            });
            $('lblRecorte').textContent = datos.recorte || '';
            $('lblRecorte').hidden = !datos.recorte;
            if (this.indice >= this.cuadros.length) this.indice = 0;
            // Without motion, the still with the most lit dots stands for the message.
            if (this.enPausa) this.indice = this.masEncendido();
            this.dibujar();
            this.seguir();
        },

        masEncendido() {
            let mejor = 0;
            let maximo = -1;
            this.cuadros.forEach((c, i) => {
                let n = 0;
                for (const b of c.columnas) for (let v = b; v; v >>= 1) n += v & 1;
                if (n > maximo) {
                    maximo = n;
                    mejor = i;
                }
            });
            return mejor;
        },

        seguir() {
            clearTimeout(this.temporizador);
            this.temporizador = 0;
            $('cmdPausa').textContent = this.enPausa ? 'Reproducir' : 'Pausa';
            $('cmdPausa').disabled = this.cuadros.length < 2;
            if (this.enPausa || this.cuadros.length < 2 || $('vistaMensaje').hidden ||
                document.hidden) return;
            const cuadro = this.cuadros[this.indice];
            this.temporizador = setTimeout(() => {
                this.indice = (this.indice + 1) % this.cuadros.length;
                this.dibujar();
                this.seguir();
            }, cuadro.ms);
        },

        detener() {
            clearTimeout(this.temporizador);
            this.temporizador = 0;
        },

        alternar() {
            this.enPausa = !this.enPausa;
            this.seguir();
        },

        dibujar() {
            const lienzo = $('pantalla');
            const ancho = Math.max(this.ancho, 1);
            const lugar = lienzo.parentElement.clientWidth || 360;
            const paso = Math.max(2, Math.min(12, Math.floor(lugar / (ancho + 1))));
            const margen = Math.max(1, paso - 2);
            const escala = window.devicePixelRatio || 1;
            const w = ancho * paso + 2 * margen;
            const h = this.alto * paso + 2 * margen;
            lienzo.style.width = w + 'px';
            lienzo.style.height = h + 'px';
            lienzo.width = Math.round(w * escala);
            lienzo.height = Math.round(h * escala);
            const g = lienzo.getContext('2d');
            g.setTransform(escala, 0, 0, escala, 0, 0);
            g.fillStyle = '#121212';
            g.fillRect(0, 0, w, h);
            const punto = Math.max(1, Math.round(paso * 0.8));
            const hueco = (paso - punto) / 2;
            const cuadro = this.cuadros[this.indice];
            for (let x = 0; x < ancho; ++x) {
                const byte = cuadro ? cuadro.columnas[x] || 0 : 0;
                for (let fila = 0; fila < this.alto; ++fila) {
                    g.fillStyle = (byte >> fila) & 1 ? '#ffb000' : '#422e14';
                    g.fillRect(margen + x * paso + hueco, margen + fila * paso + hueco, punto, punto);
                }
            }
            $('lblCuadro').textContent = this.cuadros.length ?
                `Cuadro ${this.indice + 1} de ${this.cuadros.length}` : '';
        },
    };

    async function cuadrosEditados() {
        if (!estado.mensaje || !esDueno()) return;
        const mensaje = estado.mensaje;
        const r = await pedir('POST', '/api/cuadros', mensajeEditado());
        if (mensaje === estado.mensaje) Movimiento.tomar(r.datos);
    }
    const pedirCuadros = pedidoUnico(cuadrosEditados, 800);

    async function pedirCuadrosGuardados() {
        const mensaje = estado.mensaje;
        try {
            const r = await pedir('GET', rutaMensaje(mensaje.nombre) + '/cuadros');
            if (mensaje === estado.mensaje) Movimiento.tomar(r.datos);
        } catch (e) {
            avisarError(e);
        }
    }

    // ---- Recording ------------------------------------------------------------------------------

    const textoEstadoPuerto = {
        libre: 'libre',
        ocupado: 'ocupado',
        'sin-permiso': 'sin permiso',
        'no-sirve': 'no sirve',
    };

    async function cargarPuertos() {
        const puertos = await pedirLista('/api/puertos', 'puertos');
        if (!puertos) return;
        const elegidos = new Set(Array.from(
            document.querySelectorAll('#listaPuertos input:checked'), (c) => Number(c.value)));
        const primeraVez = $('listaPuertos').children.length === 0;
        $('listaPuertos').replaceChildren(...puertos.map((p) => {
            const id = `chkPuerto${p.numero}`;
            const casilla = crear('input', { type: 'checkbox', id, value: String(p.numero) });
            casilla.checked = elegidos.has(p.numero) || (primeraVez && p.estado === 'libre');
            const estadoTexto = textoEstadoPuerto[p.estado] || p.estado;
            const detalle = crear('span', {
                className: 'detalle',
                id: id + 'Estado',
                textContent: `${p.dispositivo} · ${estadoTexto}` + (p.detalle ? `: ${p.detalle}` : ''),
            });
            casilla.setAttribute('aria-describedby', detalle.id);
            const etiqueta = crear('label', { htmlFor: id }, [
                casilla, crear('strong', { textContent: `COM${p.numero}` }), detalle,
            ]);
            return crear('li', { className: `puerto ${p.estado}` }, [etiqueta]);
        }));
        $('lblSinPuertos').hidden = puertos.length > 0;
    }

    const puertosElegidos = () =>
        Array.from(document.querySelectorAll('#listaPuertos input:checked'), (c) => Number(c.value));

    async function grabTotal() {
        quitarAviso();
        const nombre = $('cboMensajeGrabar').value;
        if (!nombre) {
            avisar('No hay un mensaje guardado para grabar.');
            return;
        }
        const m = estado.mensaje;
        if (esDueno() && m && m.nombre === nombre && cambiosSinGuardar()) {
            const respuesta = await preguntar('Grabación total',
                `«${nombre}» tiene cambios sin guardar. Se graba el mensaje tal como está guardado.`, [
                    { valor: 'guardar', texto: 'Guardar y grabar' },
                    { valor: 'grabar', texto: 'Grabar el guardado' },
                    { valor: '', texto: 'Cancelar' },
                ]);
            if (!respuesta) return;
            if (respuesta === 'guardar' && !(await guardarMensaje())) return;
        }
        await grabar({ mensaje: nombre });
    }

    async function grabTurnero(numero) {
        quitarAviso();
        if (!(await confirmar('Grabación de turnero',
            'Se está por hacer una grabación de turnero.\nDesea continuar?'))) return;
        await grabar({ turnero: numero });
    }

    async function grabar(pedido) {
        let r;
        try {
            r = await pedir('POST', '/api/grabaciones',
                Object.assign({}, pedido, { puertos: puertosElegidos() }));
        } catch (e) {
            avisarError(e);
            return;
        }
        seguirGrabacion(r.datos.id, true);
    }

    // A recording still under way when the page opens is followed again.
    async function retomarGrabacion() {
        if (Grabacion.id) return;
        try {
            const r = await pedir('GET', '/api/grabaciones');
            const g = (r.datos.grabaciones || [])[0];
            if (g && !Grabacion.id) {
                Grabacion.pintar(g);
                if (!g.terminada) seguirGrabacion(g.id, false);
            }
        } catch (e) {
            avisarError(e);
        }
    }

    const Grabacion = {
        id: null,
        fuente: null,
        temporizador: 0,
        fallos: 0,
        terminada: false,

        pintar(g) {
            $('panelGrabacion').hidden = false;
            $('lblGrabacion').textContent = g.descripcion || '';
            const lista = $('listaProgreso');
            for (const p of g.puertos || []) {
                let li = lista.querySelector(`[data-puerto="${p.puerto}"]`);
                if (!li) {
                    li = crear('li', { className: 'puerto-grabacion' });
                    li.dataset.puerto = p.puerto;
                    const id = `barPuerto${p.puerto}`;
                    li.append(
                        crear('label', { htmlFor: id, className: 'etiqueta' }, [
                            crear('strong', { textContent: `COM${p.puerto}` }),
                            crear('span', { className: 'progreso-texto' }),
                        ]),
                        crear('progress', { id, max: 1, value: 0 }),
                        crear('span', { className: 'avance detalle' }),
                        crear('p', { className: 'consejo', hidden: true }),
                        crear('p', { className: 'resumen detalle', hidden: true }));
                    lista.append(li);
                }
                const barra = li.querySelector('progress');
                if (p.total > 0) {
                    barra.max = p.total;
                    barra.value = Math.min(p.enviados || 0, p.total);
                }
                li.querySelector('.progreso-texto').textContent = p.progreso || p.estado || '';
                li.querySelector('.avance').textContent = p.avance || '';
                const consejo = li.querySelector('.consejo');
                const final = p.estado === 'terminada' && p.consejo !== undefined;
                consejo.hidden = !final;
                if (final) {
                    consejo.textContent = p.consejo;
                    consejo.classList.toggle('verde', !!p.grabado);
                    consejo.classList.toggle('rojo', !p.grabado);
                    const resumen = li.querySelector('.resumen');
                    resumen.textContent = p.resumen || '';
                    resumen.hidden = !p.resumen || p.resumen === p.consejo;
                }
            }
        },

        linea(l) {
            const pre = $('txtRegistro');
            pre.append(`COM${l.puerto}: ${l.texto}\n`);
        },

        terminar(g) {
            this.pintar(g);
            this.cerrar();
            this.terminada = true;
            $('listaProgreso').setAttribute('aria-busy', 'false');
            const lineas = (g.puertos || []).map((p) => `COM${p.puerto}: ${p.consejo || p.estado}`);
            anunciar(lineas.join(' '));
            cargarPuertos();
            if (!$('vistaProgramacion').hidden) cargarProgramacion(false);
        },

        cerrar() {
            if (this.fuente) this.fuente.close();
            this.fuente = null;
            clearTimeout(this.temporizador);
            this.temporizador = 0;
        },

        // The stream gone before its end: the state is asked for every second instead.
        consultar() {
            this.cerrar();
            const id = this.id;
            this.temporizador = setTimeout(async () => {
                if (id !== this.id) return;
                try {
                    const r = await pedir('GET', `/api/grabaciones/${encodeURIComponent(id)}`);
                    this.fallos = 0;
                    if (id !== this.id) return;
                    if (r.datos.terminada) this.terminar(r.datos);
                    else {
                        this.pintar(r.datos);
                        this.consultar();
                    }
                } catch (e) {
                    if (e.codigo === 0 && ++this.fallos < 30) this.consultar();
                    else avisarError(e);
                }
            }, 1000);
        },
    };

    function seguirGrabacion(id, nueva) {
        Grabacion.cerrar();
        Grabacion.id = id;
        Grabacion.fallos = 0;
        Grabacion.terminada = false;
        $('listaProgreso').replaceChildren();
        $('listaProgreso').setAttribute('aria-busy', 'true');
        $('txtRegistro').textContent = '';
        $('panelGrabacion').hidden = false;
        if (nueva) {
            enfocar('titGrabacion');
            anunciar('Grabando.');
        }
        const fuente = new EventSource(`/api/grabaciones/${encodeURIComponent(id)}/eventos`);
        Grabacion.fuente = fuente;
        const leer = (ev) => {
            try {
                return JSON.parse(ev.data);
            } catch (e) {
                return null;
            }
        };
        fuente.addEventListener('estado', (ev) => {
            const g = leer(ev);
            if (g) Grabacion.pintar(g);
        });
        fuente.addEventListener('linea', (ev) => {
            const l = leer(ev);
            if (l) Grabacion.linea(l);
        });
        fuente.addEventListener('fin', (ev) => {
            const g = leer(ev);
            if (g) Grabacion.terminar(g);
            else Grabacion.consultar();
        });
        fuente.addEventListener('error', () => {
            if (fuente === Grabacion.fuente && !Grabacion.terminada) Grabacion.consultar();
        });
    }

    // ---- The schedule ---------------------------------------------------------------------------

    const DIAS = ['lunes', 'martes', 'miércoles', 'jueves', 'viernes', 'sábado', 'domingo'];
    const DIAS_CORTOS = ['lun', 'mar', 'mié', 'jue', 'vie', 'sáb', 'dom'];
    const MINUTOS_DIA = 24 * 60;
    const REVISAR_PROGRAMACION_MS = 30000;

    const Programa = {
        vista: null, // the last answer of GET /api/programacion
        etag: '',
        borrador: null, // the schedule being edited: {zona, carteles: [{puerto, predeterminado, ventanas}]}
        guardado: '', // the schedule as last read or saved, to tell changes
        temporizador: 0,
    };

    // A shop's wall-clock time "2026-12-14T07:00": its day (days since 1970-01-01 of that date)
    // and minute of the day. The page places and names everything by these, never by the
    // browser's own zone.
    function horaLocal(texto) {
        const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(texto || '');
        if (!m) return null;
        return {
            dia: Math.round(Date.UTC(+m[1], +m[2] - 1, +m[3]) / 86400000),
            minuto: +m[4] * 60 + +m[5],
            hora: `${m[4]}:${m[5]}`,
        };
    }

    const diaSemana = (dia) => (new Date(dia * 86400000).getUTCDay() + 6) % 7; // 0: lunes

    function nombreDia(dia) {
        const d = new Date(dia * 86400000);
        return `${DIAS_CORTOS[diaSemana(dia)]} ${d.getUTCDate()}/${d.getUTCMonth() + 1}`;
    }

    // "lunes 07:00" from a wall-clock time; '' when there is none.
    function diaYHora(texto) {
        const h = horaLocal(texto);
        return h ? `${DIAS[diaSemana(h.dia)]} ${h.hora}` : '';
    }

    // "lun a vie", "lun, mié, vie", "todos los días"
    function textoDias(dias) {
        const d = (dias || []).slice().sort((a, b) => a - b);
        if (d.length === 7) return 'todos los días';
        const tramos = [];
        for (const n of d) {
            const ultimo = tramos[tramos.length - 1];
            if (ultimo && ultimo[1] === n - 1) ultimo[1] = n;
            else tramos.push([n, n]);
        }
        return tramos.map(([a, b]) => {
            if (a === b) return DIAS_CORTOS[a - 1];
            if (b === a + 1) return `${DIAS_CORTOS[a - 1]}, ${DIAS_CORTOS[b - 1]}`;
            return `${DIAS_CORTOS[a - 1]} a ${DIAS_CORTOS[b - 1]}`;
        }).join(', ');
    }

    const textoMensaje = (nombre) => nombre || 'sin mensaje';

    // The same message always gets the same colour, in every sign's week.
    function tono(nombre) {
        let h = 0;
        for (const c of nombre) h = (h * 31 + c.codePointAt(0)) >>> 0;
        return `tono${h % 5}`;
    }

    // The schedule in the order and with the fields the page edits and sends.
    function copiaProgramacion(p) {
        return {
            zona: (p && p.zona) || '',
            carteles: ((p && p.carteles) || []).map((c) => ({
                puerto: Number(c.puerto),
                predeterminado: c.predeterminado || '',
                ventanas: (c.ventanas || []).map((v) => ({
                    dias: (v.dias || []).map(Number),
                    inicio: v.inicio || '',
                    fin: v.fin || '',
                    mensaje: v.mensaje || '',
                })),
            })),
        };
    }

    const editaProgramacion = () =>
        esDueno() && !!Programa.vista && !Programa.vista.soloLectura;
    const programacionCambiada = () =>
        !!Programa.borrador && JSON.stringify(Programa.borrador) !== Programa.guardado;

    function marcarProgramacion() {
        $('marcaProgramacion').hidden = !editaProgramacion() || !programacionCambiada();
    }

    // Takes the server's view; the draft follows it unless it holds changes of its own
    // (`reemplazar`: it follows it anyway).
    function tomarProgramacion(datos, etag, reemplazar) {
        const antes = Programa.guardado;
        const cambiada = programacionCambiada();
        Programa.vista = datos;
        if (etag) Programa.etag = etag;
        Programa.guardado = JSON.stringify(copiaProgramacion(datos.programacion));
        const nuevoBorrador = reemplazar || !Programa.borrador || !cambiada;
        if (nuevoBorrador) Programa.borrador = copiaProgramacion(datos.programacion);
        pintarProgramacion(nuevoBorrador && (reemplazar || antes !== Programa.guardado));
    }

    async function cargarProgramacion(reemplazar) {
        try {
            const r = await pedir('GET', '/api/programacion');
            tomarProgramacion(r.datos, r.etag, reemplazar);
        } catch (e) {
            avisarError(e);
        }
    }

    function seguirProgramacion() {
        clearInterval(Programa.temporizador);
        Programa.temporizador = setInterval(() => {
            if (!document.hidden && !$('vistaProgramacion').hidden) cargarProgramacion(false);
        }, REVISAR_PROGRAMACION_MS);
    }

    function dejarDeSeguirProgramacion() {
        clearInterval(Programa.temporizador);
        Programa.temporizador = 0;
    }

    // Every sign the server knows of or the draft schedules, ascending.
    function puertosProgramacion() {
        const puertos = new Set();
        for (const c of (Programa.vista && Programa.vista.carteles) || []) puertos.add(Number(c.puerto));
        for (const c of (Programa.borrador && Programa.borrador.carteles) || []) puertos.add(c.puerto);
        return Array.from(puertos).sort((a, b) => a - b);
    }

    // The signs' cards: what each shows and its week are drawn again every time; the
    // windows' controls only with `editores` (so a re-read never takes the focus away).
    function pintarProgramacion(editores) {
        const v = Programa.vista;
        if (!v) return;
        const edita = editaProgramacion();
        const flota = $('lblFlota');
        flota.hidden = !v.soloLectura;
        if (v.soloLectura) {
            const o = v.origen || {};
            const publicada = new Date(o.publicada);
            flota.textContent = `Programación de la flota: tienda ${o.tienda || '?'}, publicada ` +
                (isNaN(publicada) ? '' : publicada.toLocaleString('es', {
                    day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit',
                })) + '. Se cambia desde allí.';
        }
        const ahora = horaLocal(v.ahoraLocal);
        $('lblZona').textContent = `Hora de la tienda: ${v.zona || ''}` +
            (ahora ? ` · ahora ${DIAS[diaSemana(ahora.dia)]} ${ahora.hora}` : '');

        const lista = $('listaProgramacion');
        const puertos = puertosProgramacion();
        const tarjetas = new Map(Array.from(lista.children, (t) => [Number(t.dataset.puerto), t]));
        const orden = puertos.map((p) => {
            let t = tarjetas.get(p);
            if (!t) t = tarjetaCartel(p);
            pintarEstadoCartel(t, p);
            if (editores || !tarjetas.has(p)) pintarVentanas(t, p);
            return t;
        });
        const mismoOrden = orden.length === lista.children.length &&
            orden.every((t, i) => lista.children[i] === t);
        if (!mismoOrden) lista.replaceChildren(...orden);
        $('lblSinProgramacion').hidden = puertos.length > 0;

        $('panelEdicion').hidden = !edita;
        $('barraProgramacion').hidden = !edita;
        if (edita && (editores || document.activeElement !== $('txtZona'))) {
            $('txtZona').value = Programa.borrador.zona;
            $('txtZona').placeholder = v.zona || '';
        }
        if (!edita) $('erroresProgramacion').hidden = true;
        marcarProgramacion();
    }

    function tarjetaCartel(puerto) {
        const id = `titCOM${puerto}`;
        const t = crear('article', { className: 'panel programa' }, [
            crear('h3', { id, tabIndex: -1, textContent: `COM${puerto}` }),
            crear('div', { className: 'estado-cartel' }),
            crear('div', { className: 'semana' }),
            crear('div', { className: 'ventanas' }),
            crear('details', { className: 'editar-ventanas' }, [
                crear('summary', {}),
                crear('div', { className: 'ventanas-controles' }),
            ]),
        ]);
        t.dataset.puerto = puerto;
        t.setAttribute('aria-labelledby', id);
        return t;
    }

    const estadoDe = (puerto) =>
        ((Programa.vista && Programa.vista.carteles) || []).find((c) => Number(c.puerto) === puerto);
    const borradorDe = (puerto) =>
        ((Programa.borrador && Programa.borrador.carteles) || []).find((c) => c.puerto === puerto);

    const fechaTienda = (iso) => fecha(iso, Programa.vista && Programa.vista.zona);
    const punto = (texto) => (/[.!?…]$/.test(texto) ? texto : texto + '.');

    function parrafo(clase, texto) {
        return crear('p', { className: clase, textContent: texto });
    }

    // What the sign shows now and next, and what the server itself did with it.
    function pintarEstadoCartel(tarjeta, puerto) {
        const c = estadoDe(puerto);
        const partes = [];
        const hoy = horaLocal(Programa.vista.ahoraLocal);
        if (!c) {
            partes.push(parrafo('ayuda', 'Sin guardar: se programa al guardar la programación.'));
        } else {
            if (c.programado && c.ahora) {
                const hasta = horaLocal(c.ahora.hastaLocal);
                let texto = `Ahora: ${textoMensaje(c.ahora.mensaje)}`;
                if (c.siguiente && hasta) {
                    texto += ` hasta las ${hasta.hora}`;
                    if (hoy && hasta.dia !== hoy.dia) texto += ` (${DIAS[diaSemana(hasta.dia)]})`;
                }
                partes.push(parrafo('ahora', texto));
            }
            if (c.programado && c.siguiente) {
                const desde = horaLocal(c.siguiente.desdeLocal);
                partes.push(parrafo('siguiente', `Siguiente: ${textoMensaje(c.siguiente.mensaje)}` +
                    (desde ? ` desde las ${desde.hora} (${DIAS[diaSemana(desde.dia)]})` : '')));
            }
            if (!c.programado) partes.push(parrafo('ayuda', 'Sin programación: lo graba quien lo pida.'));
            if (c.mano) {
                const hasta = diaYHora(c.mano.hastaLocal);
                partes.push(parrafo('mano', `Grabado desde ${c.mano.quien}: se mantiene hasta que abra ` +
                    'la próxima ventana' + (hasta ? ` (${hasta})` : '')));
            }
            if (c.grabando) partes.push(parrafo('grabando', 'Grabando ahora.'));
            if (c.muestra) {
                const local = horaLocal(c.muestra.desdeLocal);
                const cuando = local ? `${nombreDia(local.dia)} ${local.hora}` : fechaTienda(c.muestra.desde);
                partes.push(parrafo('detalle', `Lo último que grabó el servidor: ${c.muestra.mensaje}, ` +
                    `${cuando} (${c.muestra.quien}).`));
            } else {
                partes.push(parrafo('detalle', 'El servidor todavía no lo grabó.'));
            }
            const u = c.ultima;
            if (u && u.desenlace !== 'sin-errores') {
                partes.push(parrafo('rojo', punto(`Falló la última grabación (${u.mensaje}, ${fechaTienda(u.cuando)}): ` +
                    (u.causa || textoDesenlace(u.desenlace)))));
            }
            if (c.reintento) {
                const r = c.reintento;
                const cuando = horaLocal(r.cuandoLocal);
                const causa = r.causa && !(u && u.causa === r.causa) ? `: ${r.causa}` : '';
                partes.push(parrafo('rojo', punto(`Se reintenta a las ${cuando ? cuando.hora : fechaTienda(r.cuando)}` +
                    (r.intento ? ` (intento ${r.intento})` : '') + causa)));
            }
        }
        tarjeta.querySelector('.estado-cartel').replaceChildren(...partes);
        pintarSemana(tarjeta.querySelector('.semana'), puerto, c);
    }

    // Seven days from today, a row each, the day's 24 hours running across; each stretch a
    // block placed by the shop's wall-clock times.
    function pintarSemana(caja, puerto, c) {
        const hoy = horaLocal(Programa.vista.ahoraLocal);
        if (!c || !c.programado || !hoy || !Array.isArray(c.semana)) {
            caja.replaceChildren();
            caja.hidden = true;
            return;
        }
        caja.hidden = false;
        const ahora = hoy.dia * MINUTOS_DIA + hoy.minuto;
        const dias = [];
        for (let d = 0; d < 7; ++d) {
            const pista = crear('div', { className: 'pista' });
            dias.push(crear('li', { className: d === 0 ? 'dia hoy' : 'dia' }, [
                crear('span', { className: 'dia-nombre', textContent: d === 0 ? `hoy ${nombreDia(hoy.dia).split(' ')[1]}` : nombreDia(hoy.dia + d) }),
                pista,
            ]));
        }
        const mensajes = new Set();
        for (const t of c.semana) {
            const a = horaLocal(t.desdeLocal);
            const b = horaLocal(t.hastaLocal);
            if (!a || !b) continue;
            const desde = a.dia * MINUTOS_DIA + a.minuto;
            const hasta = b.dia * MINUTOS_DIA + b.minuto;
            if (t.ventana >= 0 && t.mensaje) mensajes.add(t.mensaje);
            for (let d = 0; d < 7; ++d) {
                const inicioDia = (hoy.dia + d) * MINUTOS_DIA;
                const s = Math.max(desde, inicioDia);
                const e = Math.min(hasta, inicioDia + MINUTOS_DIA);
                if (e <= s) continue;
                const clases = ['tramo'];
                if (t.ventana < 0) clases.push(t.mensaje ? 'predeterminado' : 'vacio');
                else clases.push('tono', tono(t.mensaje));
                const esActual = !!c.ahora && t.ventana === c.ahora.ventana &&
                    t.mensaje === c.ahora.mensaje && ahora >= s && ahora < e;
                if (esActual) clases.push('actual');
                const bloque = crear('span', {
                    className: clases.join(' '),
                    title: `${textoMensaje(t.mensaje)}, ${a.hora} a ${b.hora}`,
                }, [
                    crear('span', { className: 'nombre', textContent: t.mensaje }),
                    crear('span', {
                        className: 'oculto',
                        textContent: `${t.mensaje ? '' : 'sin mensaje'} de ${a.hora} a ${b.hora}` +
                            (esActual ? ', ahora' : ''),
                    }),
                ]);
                bloque.style.left = `${((s - inicioDia) * 100) / MINUTOS_DIA}%`;
                bloque.style.width = `${((e - s) * 100) / MINUTOS_DIA}%`;
                dias[d].querySelector('.pista').append(bloque);
            }
        }
        const linea = crear('span', { className: 'linea-ahora' });
        linea.style.left = `${(hoy.minuto * 100) / MINUTOS_DIA}%`;
        linea.setAttribute('aria-hidden', 'true');
        dias[0].querySelector('.pista').append(linea);

        const eje = crear('div', { className: 'eje' }, [0, 6, 12, 18, 24].map((h) => {
            const marca = crear('span', { textContent: String(h) });
            marca.style.left = `${(h * 100) / 24}%`;
            return marca;
        }));
        eje.setAttribute('aria-hidden', 'true');
        const leyenda = crear('ul', { className: 'leyenda' }, Array.from(mensajes).sort().map(
            (m) => crear('li', {}, [crear('span', { className: `muestra-tono tono ${tono(m)}` }), m])));
        const predeterminado = (c.semana.find((t) => t.ventana < 0 && t.mensaje) || {}).mensaje;
        if (predeterminado) {
            leyenda.append(crear('li', {}, [
                crear('span', { className: 'muestra-tono predeterminado' }),
                `${predeterminado} (fuera de las ventanas)`,
            ]));
        }
        const semana = crear('ol', { className: 'dias' }, dias);
        semana.setAttribute('aria-label', `Semana del COM${puerto}`);
        caja.replaceChildren(crear('div', { className: 'eje-fila' }, [eje]), semana, leyenda);
    }

    // The sign's windows: controls for whoever may change them (folded until asked for), else
    // in words.
    function pintarVentanas(tarjeta, puerto) {
        const b = borradorDe(puerto);
        const edita = editaProgramacion();
        const palabras = tarjeta.querySelector('.ventanas');
        palabras.hidden = edita || !b;
        palabras.replaceChildren(...(b && !edita ? ventanasEnPalabras(b) : []));
        const plegable = tarjeta.querySelector('.editar-ventanas');
        plegable.hidden = !edita;
        if (!edita) return;
        const caja = plegable.querySelector('.ventanas-controles');
        plegable.querySelector('summary').textContent = b ?
            `Cambiar las ventanas del COM${puerto} (${b.ventanas.length})` : `Programar el COM${puerto}`;
        if (!b) {
            caja.replaceChildren(boton(`Programar COM${puerto}`, 'secundario', '', () => agregarCartel(puerto)));
            return;
        }
        const idPredeterminado = `cboPredeterminado${puerto}`;
        caja.replaceChildren(
            crear('label', { htmlFor: idPredeterminado, textContent: 'Mensaje fuera de las ventanas' }),
            selectorMensaje(idPredeterminado, b, 'predeterminado'),
            crear('ol', { className: 'lista-ventanas' }, b.ventanas.map((v, i) => editorVentana(puerto, b, v, i))),
            crear('div', { className: 'acciones' }, [
                boton('Agregar ventana', 'secundario', `Agregar ventana al COM${puerto}`,
                    () => agregarVentana(puerto)),
                boton(`Quitar COM${puerto}`, 'peligro', `Quitar el COM${puerto} de la programación`,
                    () => quitarCartel(puerto)),
            ]));
    }

    // A button of the schedule's controls; `etiqueta`, when given, is what a screen reader says.
    function boton(texto, clase, etiqueta, alPulsar) {
        const b = crear('button', { type: 'button', className: clase, textContent: texto });
        if (etiqueta) b.setAttribute('aria-label', etiqueta);
        b.addEventListener('click', alPulsar);
        return b;
    }

    function ventanasEnPalabras(b) {
        return [
            parrafo('', `Fuera de las ventanas: ${b.predeterminado || 'sin mensaje (queda lo que muestra)'}.`),
            crear('ul', { className: 'ventanas-texto' }, b.ventanas.map((v) => crear('li', {
                textContent: `${textoDias(v.dias)}, de ${v.inicio} a ${v.fin}: ${v.mensaje}`,
            }))),
        ];
    }

    // A list of the saved messages for `objeto[campo]` of the draft, with the one chosen even
    // when it is not among them (the fleet may send it later). The default message may be none.
    function selectorMensaje(id, objeto, campo) {
        const valor = objeto[campo];
        const nombres = estado.mensajes.map((m) => m.nombre);
        if (valor && !nombres.includes(valor)) nombres.push(valor);
        const opciones = nombres.map((n) => crear('option', { value: n, textContent: n }));
        if (campo === 'predeterminado') {
            opciones.unshift(crear('option', { value: '', textContent: '(ninguno: queda lo que muestra)' }));
        }
        const cbo = crear('select', { id }, opciones);
        cbo.value = valor;
        cbo.addEventListener('change', () => {
            objeto[campo] = cbo.value;
            marcarProgramacion();
        });
        return cbo;
    }

    function editorVentana(puerto, b, v, i) {
        const base = `COM${puerto}v${i}`;
        const dias = DIAS_CORTOS.map((corto, d) => {
            const id = `chkDia${base}d${d + 1}`;
            const casilla = crear('input', { type: 'checkbox', id, checked: v.dias.includes(d + 1) });
            casilla.addEventListener('change', () => {
                v.dias = DIAS_CORTOS.map((_, k) => k + 1).filter(
                    (n) => $(`chkDia${base}d${n}`).checked);
                marcarProgramacion();
            });
            const etiqueta = crear('label', { htmlFor: id, className: 'casilla-dia' }, [casilla, corto]);
            etiqueta.title = DIAS[d];
            return etiqueta;
        });
        const hora = (campo, texto) => {
            const id = `txt${campo}${base}`;
            const entrada = crear('input', { type: 'time', id, value: v[campo], required: true });
            const tomar = () => {
                v[campo] = entrada.value;
                marcarProgramacion();
            };
            entrada.addEventListener('input', tomar);
            entrada.addEventListener('change', tomar);
            return crear('div', { className: 'campo-hora' }, [
                crear('label', { htmlFor: id, textContent: texto }), entrada,
            ]);
        };
        const idMensaje = `cboMensaje${base}`;
        const quitar = boton('Quitar ventana', 'peligro', `Quitar la ventana ${i + 1} del COM${puerto}`, () => {
            b.ventanas.splice(i, 1);
            pintarProgramacion(true);
            anunciar(`Ventana ${i + 1} del COM${puerto} quitada.`);
            enfocar(`titCOM${puerto}`);
        });
        const leyenda = crear('legend', { textContent: `Ventana ${i + 1}` });
        const campoDias = crear('fieldset', { className: 'dias-semana' }, [
            crear('legend', { textContent: 'Días' }), ...dias,
        ]);
        return crear('li', {}, [crear('fieldset', { className: 'ventana' }, [
            leyenda,
            campoDias,
            crear('div', { className: 'horas' }, [hora('inicio', 'Inicio'), hora('fin', 'Fin')]),
            crear('div', { className: 'campo-mensaje' }, [
                crear('label', { htmlFor: idMensaje, textContent: 'Mensaje' }),
                selectorMensaje(idMensaje, v, 'mensaje'),
            ]),
            crear('div', { className: 'acciones' }, [quitar]),
        ])]);
    }

    function agregarVentana(puerto) {
        const b = borradorDe(puerto);
        const primero = estado.mensajes.length ? estado.mensajes[0].nombre : '';
        b.ventanas.push({ dias: [1, 2, 3, 4, 5], inicio: '09:00', fin: '13:00', mensaje: primero });
        const n = b.ventanas.length;
        pintarProgramacion(true);
        anunciar(`Ventana ${n} agregada al COM${puerto}.`);
        enfocar(`chkDiaCOM${puerto}v${n - 1}d1`);
    }

    function agregarCartel(puerto) {
        if (!borradorDe(puerto)) {
            Programa.borrador.carteles.push({ puerto, predeterminado: '', ventanas: [] });
            Programa.borrador.carteles.sort((a, b) => a.puerto - b.puerto);
            pintarProgramacion(true);
            anunciar(`COM${puerto} agregado a la programación.`);
        }
        const t = document.querySelector(`#listaProgramacion [data-puerto="${puerto}"]`);
        if (t) {
            t.querySelector('.editar-ventanas').open = true;
            t.scrollIntoView({ block: 'start' });
        }
        enfocar(`titCOM${puerto}`);
    }

    async function quitarCartel(puerto) {
        if (!(await confirmar('Quitar cartel',
            `El COM${puerto} deja de grabarse por la programación al guardarla. ¿Quitarlo?`))) return;
        Programa.borrador.carteles = Programa.borrador.carteles.filter((c) => c.puerto !== puerto);
        pintarProgramacion(true);
        anunciar(`COM${puerto} quitado de la programación.`);
        enfocar('titProgramacion');
    }

    function alAgregarCartel(ev) {
        ev.preventDefault();
        const n = Number($('txtPuertoNuevo').value);
        if (!Number.isInteger(n) || n < 1) return;
        $('txtPuertoNuevo').value = '';
        agregarCartel(n);
    }

    function mostrarErroresProgramacion(errores) {
        llenarLista($('listaErroresProgramacion'), errores);
        $('listaErroresProgramacion').hidden = false;
        $('erroresProgramacion').hidden = errores.length === 0;
    }

    // "Guardar programación": the whole schedule, if nobody changed it meanwhile (`etagForzada`
    // '*' writes over whatever is stored).
    async function guardarProgramacion(etagForzada) {
        quitarAviso();
        mostrarErroresProgramacion([]);
        const b = Programa.borrador;
        const cuerpo = { carteles: b.carteles };
        if (b.zona) cuerpo.zona = b.zona;
        const boton = $('cmdGuardarProgramacion');
        boton.disabled = true;
        try {
            const r = await pedir('PUT', '/api/programacion', cuerpo,
                { 'If-Match': etagForzada || Programa.etag || '*' });
            tomarProgramacion(r.datos, r.etag, true);
            anunciar('Programación guardada.');
            return true;
        } catch (e) {
            if (e.codigo === 412) return conflictoProgramacion();
            if (e.codigo === 400) {
                const errores = e.datos && Array.isArray(e.datos.errores) && e.datos.errores.length ?
                    e.datos.errores : [e.message];
                mostrarErroresProgramacion(errores);
                enfocar('erroresProgramacion');
                return false;
            }
            avisarError(e);
            if (e.codigo === 409) await cargarProgramacion(false);
            return false;
        } finally {
            boton.disabled = false;
        }
    }

    async function conflictoProgramacion() {
        const respuesta = await preguntar('La programación cambió',
            'Otra persona cambió la programación mientras usted la editaba. Puede cargar la de ' +
            'la otra persona (se pierden sus cambios) o guardar la suya encima (se pierden los ' +
            'de la otra persona).', [
                { valor: 'cargar', texto: 'Cargar la de la otra persona' },
                { valor: 'encima', texto: 'Guardar la mía encima' },
                { valor: '', texto: 'Cancelar' },
            ]);
        if (respuesta === 'encima') return guardarProgramacion('*');
        if (respuesta === 'cargar') {
            await cargarProgramacion(true);
            anunciar('Se cargó la programación guardada.');
            enfocar('titProgramacion');
        }
        return false;
    }

    async function descartarProgramacion() {
        if (programacionCambiada() &&
            !(await confirmar('Descartar cambios', 'Se pierden los cambios de la programación. ¿Descartarlos?'))) {
            return;
        }
        mostrarErroresProgramacion([]);
        await cargarProgramacion(true);
        anunciar('Programación como está guardada.');
    }

    // ---- The history ----------------------------------------------------------------------------

    const textoDesenlace = (d) => (d === 'sin-errores' ? 'Sin errores' : String(d || '').replace(/-/g, ' '));

    async function cargarHistorial() {
        // Its times are told in the shop's zone, which the schedule's view names.
        const [entradas, vista] = await Promise.all([
            pedirLista('/api/historial?limite=100', 'entradas'),
            Programa.vista ? null : pedir('GET', '/api/programacion').catch(() => null),
        ]);
        if (vista && !Programa.vista) tomarProgramacion(vista.datos, vista.etag, false);
        if (!entradas) return;
        $('listaHistorial').replaceChildren(...entradas.map((a) => {
            const bien = a.desenlace === 'sin-errores';
            return crear('li', { className: 'entrada' }, [
                crear('span', { className: 'cuando detalle', textContent: fechaTienda(a.cuando) }),
                crear('strong', { className: 'puerto', textContent: `COM${a.puerto}` }),
                crear('span', { className: 'que', textContent: a.mensaje }),
                crear('span', {
                    className: 'desenlace ' + (bien ? 'verde' : 'rojo'),
                    textContent: bien ? 'Sin errores' : a.causa || textoDesenlace(a.desenlace),
                }),
                crear('span', { className: 'quien detalle', textContent: a.quien }),
            ]);
        }));
        $('lblSinHistorial').hidden = entradas.length > 0;
    }

    // ---- Devices -------------------------------------------------------------------------------

    async function cargarDispositivos() {
        const lista = await pedirLista('/api/dispositivos', 'dispositivos');
        if (!lista) return;
        $('listaDispositivos').replaceChildren(...lista.map(filaDispositivo));
    }

    function filaDispositivo(d) {
        const idNombre = `txtDispositivo${d.id}`;
        const idRol = `cboRol${d.id}`;
        const titulo = crear('strong', { textContent: d.nombre + (d.este ? ' (este dispositivo)' : '') });
        const uso = crear('span', {
            className: 'detalle',
            textContent: d.ultimoUso ? `Último uso: ${fecha(d.ultimoUso)}` : 'Sin usar todavía',
        });
        const nombre = crear('input', { id: idNombre, value: d.nombre, maxLength: 60, autocomplete: 'off' });
        const renombrar = crear('button', { type: 'submit', className: 'secundario', textContent: 'Cambiar nombre' });
        const form = crear('form', { className: 'en-linea' }, [nombre, renombrar]);
        form.addEventListener('submit', async (ev) => {
            ev.preventDefault();
            await cambiarDispositivo(d, { nombre: nombre.value.trim() }, `Nombre cambiado a «${nombre.value.trim()}».`);
        });
        const rol = crear('select', { id: idRol }, [
            crear('option', { value: 'dueño', textContent: 'dueño' }),
            crear('option', { value: 'operador', textContent: 'operador' }),
        ]);
        rol.value = d.rol;
        rol.addEventListener('change', async () => {
            if (!(await cambiarDispositivo(d, { rol: rol.value }, `${d.nombre}: ${rol.value}.`))) rol.value = d.rol;
        });
        const quitar = crear('button', { type: 'button', className: 'peligro', textContent: 'Quitar' });
        quitar.setAttribute('aria-label', `Quitar ${d.nombre}`);
        quitar.addEventListener('click', () => quitarDispositivo(d));
        return crear('li', { className: 'dispositivo' }, [
            titulo, uso,
            crear('label', { htmlFor: idNombre, textContent: 'Nombre' }), form,
            crear('div', { className: 'en-linea' }, [
                crear('label', { htmlFor: idRol, textContent: 'Rol' }), rol, quitar,
            ]),
        ]);
    }

    async function cambiarDispositivo(d, cambio, hecho) {
        quitarAviso();
        try {
            await pedir('PATCH', `/api/dispositivos/${encodeURIComponent(d.id)}`, cambio);
        } catch (e) {
            avisarError(e);
            return false;
        }
        anunciar(hecho);
        await cargarDispositivos();
        if (d.este) await recargarSesion();
        return true;
    }

    async function quitarDispositivo(d) {
        quitarAviso();
        const texto = d.este ?
            `Este dispositivo dejará de poder usar los carteles hasta que se empareje de nuevo. ¿Quitar «${d.nombre}»?` :
            `«${d.nombre}» dejará de poder usar los carteles hasta que se empareje de nuevo. ¿Quitarlo?`;
        if (!(await confirmar('Quitar dispositivo', texto))) return;
        try {
            await pedir('DELETE', `/api/dispositivos/${encodeURIComponent(d.id)}`);
        } catch (e) {
            avisarError(e);
            return;
        }
        anunciar(`Se quitó «${d.nombre}».`);
        if (d.este) {
            mostrarSinSesion();
            return;
        }
        await cargarDispositivos();
        enfocar('titDispositivos');
    }

    // This device's name or role changed: the header and the controls follow.
    async function recargarSesion() {
        try {
            const r = await pedir('GET', '/api/sesion');
            estado.sesion = r.datos;
            const s = r.datos;
            $('lblSesion').textContent = `${s.nombre} · ${s.rol}` + (s.servidor ? ` · ${s.servidor}` : '');
            aplicarRol();
            if (!esDueno()) location.hash = '#/mensajes';
            pintarProgramacion(true);
        } catch (e) {
            avisarError(e);
        }
    }

    // ---- Start -----------------------------------------------------------------------------------

    function conectar() {
        $('cmdCerrarAlerta').addEventListener('click', quitarAviso);
        $('formEmparejar').addEventListener('submit', emparejar);
        $('formNuevoMensaje').addEventListener('submit', nuevoMensaje);
        $('cmdParNuevo').addEventListener('click', nuevoParrafo);
        $('cmdParGuardar').addEventListener('click', guardarParrafo);
        $('txtMsjMensaje').addEventListener('input', cambioEnEditor);
        $('cboFuente').addEventListener('change', cambioEnEditor);
        $('chkMsjIgnora').addEventListener('change', cambioEnEditor);
        $('cmdMsjSeparMenos').addEventListener('click', () => cambiarSeparacion(-1));
        $('cmdMsjSeparMas').addEventListener('click', () => cambiarSeparacion(1));
        $('cmdGuardarMensaje').addEventListener('click', () => guardarMensaje());
        $('cmdGrabarMensaje').addEventListener('click', () => {
            if (estado.mensaje && estado.mensaje.etag) $('cboMensajeGrabar').value = estado.mensaje.nombre;
            location.hash = '#/grabar';
        });
        $('cmdPausa').addEventListener('click', () => Movimiento.alternar());
        $('cmdActualizarPuertos').addEventListener('click', cargarPuertos);
        $('cmdGrabTotal').addEventListener('click', grabTotal);
        $('formAgregarCartel').addEventListener('submit', alAgregarCartel);
        $('txtZona').addEventListener('input', () => {
            Programa.borrador.zona = $('txtZona').value.trim();
            marcarProgramacion();
        });
        $('cmdGuardarProgramacion').addEventListener('click', () => guardarProgramacion());
        $('cmdDescartarProgramacion').addEventListener('click', descartarProgramacion);
        $('cmdActualizarHistorial').addEventListener('click', cargarHistorial);
        for (const b of document.querySelectorAll('[data-turnero]')) {
            b.addEventListener('click', () => grabTurnero(Number(b.dataset.turnero)));
        }
        window.addEventListener('hashchange', () => {
            quitarAviso();
            seguirRuta();
        });
        window.addEventListener('beforeunload', (ev) => {
            if (esDueno() && (cambiosSinGuardar() || programacionCambiada())) {
                ev.preventDefault();
                ev.returnValue = '';
            }
        });
        document.addEventListener('visibilitychange', () => Movimiento.seguir());
        let ancho = window.innerWidth;
        window.addEventListener('resize', () => {
            if (window.innerWidth === ancho) return;
            ancho = window.innerWidth;
            if (!$('vistaMensaje').hidden) Movimiento.dibujar();
        });
    }

    function iniciar() {
        conectar();
        if (location.pathname.replace(/\/+$/, '') === '/emparejar') mostrarEmparejar();
        else cargarSesion();
    }

    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', iniciar);
    else iniciar();
})();
