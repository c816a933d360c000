#!/usr/bin/env python3
# What a Mosquitto broker of its own (127.0.0.1, a free port, nothing on disk) holds for a chain
# of N shops, with raw MQTT 3.1.1 clients: its resident memory idle, with N persistent sessions
# of 2 subscriptions each (cartel/tK/#, cartel/todas/#), and with a 1 KB message, two 4.5 KB
# sign states and an estado retained per shop; then the time and the broker's CPU of one 1 KB
# QoS 1 publish to cartel/todas/ delivered to all N. Prints figures; judges none.
#   bench/escala_broker.py [N]     (1000 by default)
import socket, struct, subprocess, time, os, sys, resource, tempfile
resource.setrlimit(resource.RLIMIT_NOFILE, (8192, 8192))
def rl(n):
    out=b''
    while True:
        b=n%128; n//=128
        out+=bytes([b|0x80 if n else b])
        if not n: return out
def s(x): x=x.encode(); return struct.pack('>H',len(x))+x
def pkt(t,body): return bytes([t])+rl(len(body))+body
def recvn(c,n):
    d=b''
    while len(d)<n:
        k=c.recv(n-len(d)); 
        if not k: raise Exception('closed')
        d+=k
    return d
p=socket.socket(); p.bind(('127.0.0.1',0)); port=p.getsockname()[1]; p.close()
conf=os.path.join(tempfile.mkdtemp(), 'm.conf'); open(conf,'w').write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\nmax_connections -1\n")
m=subprocess.Popen(['/usr/sbin/mosquitto','-c',conf],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL,preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE,(8192,8192)))
time.sleep(0.5)
def rss(): 
    for l in open(f'/proc/{m.pid}/status'):
        if l.startswith('VmRSS'): return int(l.split()[1])
N=int(sys.argv[1]) if len(sys.argv) > 1 else 1000
r0=rss()
cs=[]
for i in range(N):
    c=socket.create_connection(('127.0.0.1',port))
    c.sendall(pkt(0x10, s('MQTT')+bytes([4,0x00])+struct.pack('>H',60)+s(f'cartel-t{i}')))
    assert recvn(c,4)[3]==0
    c.sendall(pkt(0x82, struct.pack('>H',1)+s(f'cartel/t{i}/#')+b'\x01'+s('cartel/todas/#')+b'\x01'))
    recvn(c,6)
    cs.append(c)
time.sleep(0.5); r1=rss()
# one publisher: 1 KB retained message per shop, a 4.5 KB carteles/N x2, estado
pub=socket.create_connection(('127.0.0.1',port))
pub.sendall(pkt(0x10, s('MQTT')+bytes([4,0x02])+struct.pack('>H',60)+s('central')))
recvn(pub,4)
msg=os.urandom(1000); est=os.urandom(4500)
for i in range(N):
    pub.sendall(pkt(0x31, s(f'cartel/t{i}/mensajes/oferta.fmg')+msg))
    pub.sendall(pkt(0x31, s(f'cartel/t{i}/carteles/1')+est))
    pub.sendall(pkt(0x31, s(f'cartel/t{i}/carteles/2')+est))
    pub.sendall(pkt(0x31, s(f'cartel/t{i}/estado')+'en línea'.encode()))
# drain deliveries to subscribers (QoS0 publishes, each sub gets its own)
time.sleep(2)
for c in cs:
    c.setblocking(False)
    try:
        while c.recv(65536): pass
    except BlockingIOError: pass
time.sleep(0.5); r2=rss()
# fan-out of one todas publish of 1 KB, QoS 1
t0=time.time(); cpu0=sum(int(x) for x in open(f'/proc/{m.pid}/stat').read().split()[13:15])
pub.sendall(pkt(0x32, s('cartel/todas/mensajes/lunes.fmg')+struct.pack('>H',7)+msg))
got=0
for c in cs:
    c.setblocking(True); c.settimeout(10)
    d=recvn(c,2)
    # read remaining length
    mult=1; n=0; b=d[1]; n=b&127; 
    while b&128:
        b=recvn(c,1)[0]; mult*=128; n+=(b&127)*mult
    recvn(c,n); got+=1
t1=time.time(); cpu1=sum(int(x) for x in open(f'/proc/{m.pid}/stat').read().split()[13:15])
print(f"N={N} rss idle {r0} kB; {N} persistent sessions, 2 subs each: {r1} kB (+{(r1-r0)/N:.1f} kB per box); + retained 1 KB msg, 2x4.5 KB signs, estado per shop: {r2} kB (+{(r2-r1)/N:.1f} kB per shop); todas 1 KB QoS1 fan-out to {got} in {1000*(t1-t0):.0f} ms, broker cpu {(cpu1-cpu0)*10} ms")
m.terminate(); m.wait()
