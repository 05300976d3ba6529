#!/usr/bin/env python3
"""Measures zelk's check of the solution against the true error.

Generates trusses of the kinds below, runs zelk on each and bench/true_error
on its output (the same structure solved again in extended precision), and
reports, over all runs:
  - the answers off by more than 2% that neither say "spoiled" nor name a
    lost pivot (silent wrong answers), listed;
  - the answers right to 0.05% that say "spoiled", those naming a lost pivot
    apart, the others listed;
  - for the answers naming a lost pivot, the true error against the estimate;
  - the true error over the estimate, per figure (displacements, bar forces);
  - the smallest pivot over its diagonal among the right answers;
  - the mechanisms (a non-positive pivot in extended precision): how many
    spoiled ones name a node that moves in them, and the printed pivot over
    its diagonal of the silent ones.
Every figure comes with the count of runs behind it.

Kinds (each a function of its seed, the same truss for the same seed):
  bridge, mast, grid, random  Pratt bridges, masts, braced grids and random
      trusses; loaded, loaded on a support, with moved supports, with
      opposite loads (the default kinds);
  link          a bridge whose roller stands on a short stiff link;
  settle_small  a settled support beside a small load;
  missing       a bridge with one diagonal missing: a mechanism;
  missing_every every diagonal of bridges of 3 to 300 panels missing in turn
                (COUNT 523 takes each once);
  rollers       no horizontal support: a mechanism along x;
  pinched       a long slender bridge pinched by two opposite loads;
  contrast      bars of stiffness far apart;
  units         one bridge in units from 1e-40 to 1e35;
  numbering     a bridge numbered at random;
  kink          a node held by two nearly collinear bars between two pinned
                nodes, the line at any angle, loaded across the bars, along
                them, both, or along the axes (seeds 1 to 3: the examples
                that first showed the check's faults here);
  fan           a node on 3 to 12 bars fanned within 1e-4 to 1 degree to
                pinned nodes, loaded across and along the fan;
  slung         a bridge with a node slung on two bars inside a panel from two
                top or two bottom nodes, loaded across or along.

Usage: bench/accuracy_survey.py [--by-kind] BUILD_DIR [COUNT_PER_KIND [KIND,...]]
  BUILD_DIR: a release build holding analysis/zelk and bench/true_error.
  --by-kind: also a line per kind (runs, solved, mechanisms, silent wrong,
  right but spoiled).
  Runs os.cpu_count() processes at once, or JOBS (environment) if fewer.
Needs python3 only; run by hand, not in CI.
"""
import argparse
import collections
import concurrent.futures
import math
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile


def emit(nodes, bars, areas, E, supports, loads, f):
    # nodes: list of (x,y); bars: (i,j,sec) 1-based; areas: list; supports: (node,axis,val); loads: (node,axis,val)
    o=["C"]+["%.9g %.9g"%p for p in nodes]
    o+=["B"]+["%d %d %d"%b for b in bars]
    o+=["S"]+["1 %.9g"%a for a in areas]
    o+=["M %.9g"%E]
    o+=["V"]+["%d %d %.9g"%s for s in supports]
    if loads: o+=["Q"]+["%d %d %.9g"%l for l in loads]
    f.write("\n".join(o)+"\n")

def bridge(P, h, L=4.0):
    nodes,bars,bot,top=bridge_secs(P,h,L)
    return nodes,[(i,j,1) for i,j,_ in bars],bot,top

def bridge_secs(P, h, L=4.0, missing=None):
    """A Pratt bridge with section types: 1 chords, 2 diagonals, 3 verticals;
    diagonal `missing` (0-based panel) left out."""
    nodes=[];bars=[]
    for i in range(P+1):
        nodes.append((L*i,0.0)); nodes.append((L*i,h))
    bot=lambda i:2*i+1; top=lambda i:2*i+2
    for i in range(P):
        bars.append((bot(i),bot(i+1),1)); bars.append((top(i),top(i+1),1))
        if i == missing: continue
        if i < P/2: bars.append((bot(i),top(i+1),2))
        else: bars.append((top(i),bot(i+1),2))
    for i in range(P+1): bars.append((bot(i),top(i),3))
    return nodes,bars,bot,top

def mast(P, w, H=1.0):
    nodes=[];bars=[]
    for i in range(P+1):
        nodes.append((0.0,H*i)); nodes.append((w,H*i))
    l=lambda i:2*i+1; r=lambda i:2*i+2
    for i in range(P+1): bars.append((l(i),r(i),1))
    for i in range(P):
        bars.append((l(i),l(i+1),1)); bars.append((r(i),r(i+1),1)); bars.append((l(i),r(i+1),1))
    return nodes,bars,l,r

def grid(R,C,L=1.0):
    nodes=[];bars=[]
    idx=lambda i,j:i*C+j+1
    for i in range(R):
        for j in range(C): nodes.append((L*j,L*i))
    for i in range(R):
        for j in range(C):
            if j+1<C: bars.append((idx(i,j),idx(i,j+1),1))
            if i+1<R: bars.append((idx(i,j),idx(i+1,j),1))
            if i+1<R and j+1<C: bars.append((idx(i,j),idx(i+1,j+1),1)); bars.append((idx(i,j+1),idx(i+1,j),1))
    return nodes,bars,idx

def direction(rnd):
    """A direction over the whole circle, (degrees, cos, sin): an exact
    multiple of 45 degrees (cosines of 0 and 1 exact) or a random angle."""
    if rnd.random() < 0.4:
        a = rnd.randrange(0, 360, 45)
        r = math.sqrt(0.5)
        c, s = {0: (1.0, 0.0), 45: (r, r), 90: (0.0, 1.0), 135: (-r, r), 180: (-1.0, 0.0),
                225: (-r, -r), 270: (0.0, -1.0), 315: (r, -r)}[a]
        return float(a), c, s
    a = rnd.uniform(0, 360)
    return a, math.cos(math.radians(a)), math.sin(math.radians(a))

def loads_at(rnd, node, c, s, variant):
    """Loads on `node` across the direction (c, s), along it, both, or along
    the axes; no zero component written."""
    P = 10**rnd.uniform(-2, 2)
    if variant == "across": fx, fy = -s*P, c*P
    elif variant == "along": fx, fy = c*P, s*P
    elif variant == "both":
        a, b = P*rnd.choice([-1, 1]), P*10**rnd.uniform(-2, 2)*rnd.choice([-1, 1])
        fx, fy = -s*a + c*b, c*a + s*b
    else: fx, fy = P*rnd.choice([-1, 0, 1]), P*rnd.choice([-1, 1])
    return [(node, ax, f_) for ax, f_ in ((1, fx), (2, fy)) if f_ != 0]

# Seeds 1 to 3 of kind kink: a silent wrong answer off by 78%, one off by
# 46%, and a right answer (to 0.02%) called spoiled, at the check before.
KINK_EXAMPLES = [
    ("C 0 0  3.0005 6  6 12\nB 1 2 1  2 3 1\nS 1 1\nM 1\nV 1 1 0 1 2 0 3 1 0 3 2 0\nQ 2 2 -1\n",
     "kink example 3.0005 6"),
    ("C 0 0 2.0006 1 4 2\nB 1 2 1  2 3 1\nS 1 1\nM 1\nV 1 1 0 1 2 0 3 1 0 3 2 0\nQ 2 1 1 2 2 -1\n",
     "kink example 2.0006 1"),
    ("C 0 0  0.916173029 0.400784207  1.83314579 0.799735268\nB 1 2 1  2 3 1\nS 1 0.001\n"
     "M 210000000\nV 1 1 0 1 2 0 3 1 0 3 2 0\nQ 2 1 1 2 2 1\n", "kink example steel"),
]

def kink(seed, f):
    """Node 2 between pinned nodes 1 and 3, off their line by 1e-6 to 1e-2 of
    its length (across it, or along the axis the more across it)."""
    if seed <= len(KINK_EXAMPLES):
        text, desc = KINK_EXAMPLES[seed - 1]
        f.write(text); return desc
    rnd = random.Random(seed)
    L = 10**rnd.uniform(-2, 3)
    a, c, s = direction(rnd)
    t = 0.5 if rnd.random() < 0.5 else rnd.uniform(0.1, 0.9)
    delta = 10**rnd.uniform(-6, -2)*rnd.choice([-1, 1])
    how = rnd.choice(["across", "across", "axis"])
    x0, y0 = (0.0, 0.0) if rnd.random() < 0.6 else (rnd.uniform(-10, 10)*L, rnd.uniform(-10, 10)*L)
    if how == "across": ox, oy = -s*delta*L, c*delta*L
    elif abs(c) > abs(s): ox, oy = 0.0, delta*L
    else: ox, oy = delta*L, 0.0
    nodes = [(x0, y0), (x0 + t*L*c + ox, y0 + t*L*s + oy), (x0 + L*c, y0 + L*s)]
    two = rnd.random() < 0.5
    areas = [10**rnd.uniform(-4, 2) for _ in range(2 if two else 1)]
    bars = [(1, 2, 1), (2, 3, 2 if two else 1)]
    E = 10**rnd.uniform(-3, 12)
    sup = [(1, 1, 0.0), (1, 2, 0.0), (3, 1, 0.0), (3, 2, 0.0)]
    variant = rnd.choice(["across", "along", "both", "axes"])
    emit(nodes, bars, areas, E, sup, loads_at(rnd, 2, c, s, variant), f)
    return "kink a%.6g L%.3g t%.3g d%.3g %s %s sec%d E%.3g" % (a, L, t, delta, how, variant,
                                                               len(areas), E)

def fan(seed, f):
    """A free node on k bars to pinned nodes, their directions within a small
    total angle (or its opposite, for some bars, on both sides)."""
    rnd = random.Random(seed)
    k = rnd.randint(3, 12)
    theta = 10**rnd.uniform(-4, 0)
    a, c, s = direction(rnd)
    both = rnd.random() < 0.3
    L = 10**rnd.uniform(-2, 3)
    same = rnd.random() < 0.5
    x0, y0 = (0.0, 0.0) if rnd.random() < 0.6 else (rnd.uniform(-10, 10)*L, rnd.uniform(-10, 10)*L)
    first = rnd.random() < 0.5  # the free node numbered first, or last
    ends = []
    for i in range(k):
        phi = math.radians(a + theta*(i/(k - 1) - 0.5))
        if 2*i == k - 1: cc, ss = c, s  # the middle bar along the mean, exactly
        else: cc, ss = math.cos(phi), math.sin(phi)
        Li = L if same else L*10**rnd.uniform(-0.3, 0.3)
        if both and rnd.random() < 0.5: Li = -Li
        ends.append((x0 + Li*cc, y0 + Li*ss))
    nsec = rnd.choice([1, 3])
    areas = [10**rnd.uniform(-4, 2) for _ in range(nsec)]
    E = 10**rnd.uniform(-3, 12)
    free = 1 if first else k + 1
    nodes = [(x0, y0)] + ends if first else ends + [(x0, y0)]
    pinned = [n for n in range(1, k + 2) if n != free]
    bars = [(free, p, rnd.randint(1, nsec)) for p in pinned]
    sup = [(p, ax, 0.0) for p in pinned for ax in (1, 2)]
    variant = rnd.choice(["across", "along", "both"])
    emit(nodes, bars, areas, E, sup, loads_at(rnd, free, c, s, variant), f)
    return "fan k%d th%.3g a%.6g L%.3g %s%s %s sec%d E%.3g" % (
        k, theta, a, L, "both" if both else "one", "" if same else " lengths", variant, nsec, E)

def slung(seed, f):
    """A Pratt bridge with a node slung on two bars inside a panel, from two
    top or two bottom nodes, off their chord by 1e-6 to 0.2 of its length."""
    rnd = random.Random(seed)
    P = rnd.choice([1, 2, 3, 4, 6, 8, 10, 20, 40]); h = rnd.choice([3, 1, 0.5, 0.25])
    nodes, bars, bot, top = bridge_secs(P, h)
    i = rnd.randrange(P)
    chord = rnd.choice(["top", "bottom"])
    a, b = (top(i), top(i + 1)) if chord == "top" else (bot(i), bot(i + 1))
    t = 0.5 if rnd.random() < 0.5 else rnd.uniform(0.1, 0.9)
    off = min(4.0*10**rnd.uniform(-6, math.log10(0.2)), 0.9*h)
    xa, ya = nodes[a - 1]; xb, yb = nodes[b - 1]
    nodes.append((xa + t*(xb - xa), ya + (-off if chord == "top" else off)))
    n = len(nodes)
    two = rnd.random() < 0.5
    bars += [(a, n, 4), (n, b, 5 if two else 4)]
    areas = [1.0, 1.0, 1.0] + [10**rnd.uniform(-4, 2) for _ in range(2 if two else 1)]
    E = rnd.choice([2e8, 1000.0, 10**rnd.uniform(-3, 12)])
    sup = [(1, 1, 0.0), (1, 2, 0.0), (bot(P), 2, 0.0)]
    variant = rnd.choice(["across", "along", "both"])
    loads = loads_at(rnd, n, 1.0, 0.0, variant)
    deck = rnd.random() < 0.5
    if deck: loads += [(bot(j), 2, -1.0) for j in range(1, P)]
    emit(nodes, bars, areas, E, sup, loads, f)
    return "slung P%d h%g i%d %s t%.3g off%.3g %s%s sec%d E%.3g" % (
        P, h, i, chord, t, off, variant, " deck" if deck else "", len(areas) - 3, E)

GENERATORS = {"kink": kink, "fan": fan, "slung": slung}
KINDS = ("bridge", "mast", "grid", "random", "link", "settle_small", "missing", "missing_every",
         "rollers", "pinched", "contrast", "units", "numbering") + tuple(GENERATORS)

def case(kind, seed, f):
    if kind in GENERATORS: return GENERATORS[kind](seed, f)
    rnd=random.Random(seed)
    E=2e8 if rnd.random()<0.5 else 1000.0
    if kind=="bridge":
        P=rnd.choice([4,6,10,20,30,40,50,60,80,100,150,200]); h=rnd.choice([3,1,0.5,0.2,0.1,0.05,0.03])
        nodes,bars,bot,top=bridge(P,h)
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,0.0)]
        variant=rnd.choice(["load","load","supload","settle","settle_only","pull","point"])
        loads=[]
        if variant in ("load","supload","settle"): loads=[(bot(i),2,-1.0) for i in range(1,P)]
        if variant=="supload": loads.append((1,2,-1000.0))
        if variant=="pull": loads=[(bot(P),1,10.0)]
        if variant=="point": loads=[(top(P//2),2,-5.0)]
        if variant in ("settle","settle_only"):
            s=rnd.choice([1e-6,1e-4,0.01]); sup[2]=(bot(P),2,-s)
        emit(nodes,bars,[1.0],E,sup,loads,f); return "bridge P%d h%g %s"%(P,h,variant)
    if kind=="mast":
        P=rnd.choice([6,10,20,40,80,120]); w=rnd.choice([1,0.5,0.1,0.05,0.02])
        nodes,bars,l,r=mast(P,w)
        sup=[(1,1,0.0),(1,2,0.0),(2,1,0.0),(2,2,0.0)]
        variant=rnd.choice(["axial","lateral","settle_lat","settle_ax","opposite","settle_only"])
        loads=[]
        if variant in ("axial","settle_ax"): loads=[(l(P),2,-1.0),(r(P),2,-1.0)]
        if variant in ("lateral","settle_lat"): loads=[(l(P),1,1.0)]
        if variant=="opposite": loads=[(l(P),1,-1.0),(r(P),1,1.0)]
        if variant.startswith("settle"): sup[3]=(2,2,-rnd.choice([1e-6,1e-4,1e-2]))
        emit(nodes,bars,[1.0],E,sup,loads,f); return "mast P%d w%g %s"%(P,w,variant)
    if kind=="grid":
        R=rnd.choice([3,5,10,20,30]); C=rnd.choice([3,5,10,20,40])
        nodes,bars,idx=grid(R,C)
        sup=[(idx(0,j),2,0.0) for j in range(C)]+[(idx(0,0),1,0.0)]
        loads=[(idx(R-1,j),2,-1.0) for j in range(C)] if rnd.random()<0.7 else [(idx(R-1,C-1),1,1.0)]
        emit(nodes,bars,[1.0],E,sup,loads,f); return "grid %dx%d"%(R,C)
    if kind=="link":
        # A bridge whose roller stands on a short stiff link, the link's foot settling.
        P=rnd.choice([1,2,4,10,30,100,300,900]); h=rnd.choice([3,1,0.25])
        nodes,bars,bot,top=bridge_secs(P,h)
        ell=rnd.choice([0.01,0.1,1.0]); s=rnd.choice([0.0,1e-4,0.01])
        nodes.append((4.0*P,-ell)); foot=len(nodes)
        bars.append((bot(P),foot,4))
        areas=[1.0,1.0,1.0,rnd.choice([1.0,2.0,100.0])]
        sup=[(1,1,0.0),(1,2,0.0),(foot,1,0.0),(foot,2,-s)]
        Q=10**rnd.uniform(-3,2)
        loads=[(bot(i),2,-Q) for i in range(1,P)] if P>1 else [(top(0),2,-Q)]
        emit(nodes,bars,areas,E,sup,loads,f); return "link P%d h%g l%g s%g Q%.3g"%(P,h,ell,s,Q)
    if kind=="settle_small":
        # A settled support and a small load.
        P=rnd.choice([1,2,4,10,40]); h=rnd.choice([3,1,0.25])
        nodes,bars,bot,top=bridge_secs(P,h)
        s=rnd.choice([1e-4,0.01]); Q=10**rnd.uniform(-5,1)
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,-s)]
        if rnd.random()<0.3: sup.append((bot(P),1,0.0))  # indeterminate
        loads=[(top(P//2),2,-Q)]
        emit(nodes,bars,[1.0,1.0,1.0],E,sup,loads,f); return "settle_small P%d h%g s%g Q%.3g %d"%(P,h,s,Q,len(sup))
    if kind=="missing":
        # A bridge with one diagonal missing: a mechanism.
        P=rnd.choice([3,4,5,6,8,11,20,40,100,300]); h=rnd.choice([1,3,4,0.5])
        i=rnd.randrange(P)
        nodes,bars,bot,top=bridge_secs(P,h,L=1.0 if h<=1 else 4.0,missing=i)
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,0.0)]
        v=rnd.choice(["down","down","sym","lateral"])
        if v=="down": loads=[(bot(j),2,-1.0) for j in range(1,P)]
        elif v=="sym": loads=[(bot(j),2,-1.0) for j in range(1,P) if 2*j!=P]
        else: loads=[(top(P),1,1.0)]
        emit(nodes,bars,[1.0,1.0,1.0],E,sup,loads,f); return "missing P%d h%g i%d %s"%(P,h,i,v)
    if kind=="missing_every":
        # Every diagonal missing in turn, bridges of 3 to 300 panels 1 deep,
        # loaded down: seed k takes the k-th (panels, diagonal) pair.
        pairs=[(P,i) for P in (3,4,5,6,7,8,9,10,11,20,40,100,300) for i in range(P)]
        P,i=pairs[(seed-1)%len(pairs)]
        nodes,bars,bot,top=bridge_secs(P,1.0,L=1.0,missing=i)
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,0.0)]
        loads=[(bot(j),2,-1.0) for j in range(1,P)]
        emit(nodes,bars,[1.0,1.0,1.0],200000.0,sup,loads,f); return "missing_every P%d i%d"%(P,i)
    if kind=="rollers":
        # No horizontal support: a mechanism along x.
        P=rnd.choice([2,4,10,40]); h=rnd.choice([3,1])
        nodes,bars,bot,top=bridge_secs(P,h)
        sup=[(1,2,0.0),(bot(P),2,0.0)]
        v=rnd.choice(["down","pull","none"])
        loads=[(bot(j),2,-1.0) for j in range(1,P)] if v=="down" else [(top(P//2),1,1.0)] if v=="pull" else []
        emit(nodes,bars,[1.0,1.0,1.0],E,sup,loads,f); return "rollers P%d h%g %s"%(P,h,v)
    if kind=="pinched":
        # A long slender bridge pinched by two opposite loads at mid-span.
        P=rnd.choice([50,100,300,500,900]); h=rnd.choice([1,0.5,0.25])
        nodes,bars,bot,top=bridge_secs(P,h,L=1.0)
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,0.0)]
        loads=[(top(P//2),2,-1.0),(bot(P//2),2,1.0)]
        emit(nodes,bars,[1.0,1.0,1.0],E,sup,loads,f); return "pinched P%d h%g"%(P,h)
    if kind=="contrast":
        # Chords far stiffer than the web, or a brace far thinner.
        P=rnd.choice([4,10,30,100]); h=rnd.choice([3,1])
        nodes,bars,bot,top=bridge_secs(P,h)
        c=10**rnd.choice([2,4,6,7]); thin=10**-rnd.choice([0,4,7,10])
        areas=[c,thin if rnd.random()<0.5 else 1.0,1.0]
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,0.0)]
        loads=[(bot(j),2,-1.0) for j in range(1,P)]
        emit(nodes,bars,areas,E,sup,loads,f); return "contrast P%d h%g c%g thin%g"%(P,h,c,thin)
    if kind=="units":
        # One bridge in units from 1e-40 to 1e35: lengths, modulus and loads scaled.
        P=rnd.choice([4,10,30]); h=rnd.choice([3,1])
        k=rnd.choice([-40,-30,-20,-10,0,10,20,30,35])
        nodes,bars,bot,top=bridge_secs(P,h)
        which=rnd.choice(["loads","length","modulus"])
        L=10.0**k if which=="length" else 1.0
        nodes=[(x*L,y*L) for x,y in nodes]
        E2=E*(10.0**k if which=="modulus" else 1.0)
        Q=10.0**k if which=="loads" else 1.0
        sup=[(1,1,0.0),(1,2,0.0),(bot(P),2,0.0)]
        loads=[(bot(j),2,-Q) for j in range(1,P)]
        emit(nodes,bars,[1.0,1.0,1.0],E2,sup,loads,f); return "units P%d h%g %s 1e%d"%(P,h,which,k)
    if kind=="numbering":
        # A bridge numbered along its length or at random: the same truss.
        P=rnd.choice([4,10,30]); h=rnd.choice([3,1,0.25])
        nodes,bars,bot,top=bridge_secs(P,h)
        perm=list(range(1,len(nodes)+1)); rnd.shuffle(perm)
        inv={old:new for new,old in enumerate(perm,1)}
        nodes2=[None]*len(nodes)
        for old,new in inv.items(): nodes2[new-1]=nodes[old-1]
        bars=[(inv[a],inv[b],s_) for a,b,s_ in bars]
        sup=[(inv[1],1,0.0),(inv[1],2,0.0),(inv[bot(P)],2,0.0)]
        loads=[(inv[bot(j)],2,-1.0) for j in range(1,P)]
        emit(nodes2,bars,[1.0,1.0,1.0],E,sup,loads,f); return "numbering P%d h%g"%(P,h)
    if kind=="random":
        n=rnd.randint(6,60)
        nodes=[(rnd.uniform(0,10),rnd.uniform(0,rnd.choice([10,2,0.5]))) for _ in range(n)]
        nodes.sort()
        bars=set()
        for i in range(n):
            d=sorted(range(n),key=lambda j:(nodes[i][0]-nodes[j][0])**2+(nodes[i][1]-nodes[j][1])**2)
            for j in d[1:4]: bars.add((min(i,j)+1,max(i,j)+1))
        ns=rnd.choice([1,3])
        bars=[(a,b,rnd.randint(1,ns)) for a,b in sorted(bars)]
        areas=[10**rnd.uniform(-2,2) for _ in range(ns)]
        sup=[(1,1,0.0),(1,2,0.0),(n,2,0.0),(n,1,0.0)]
        if rnd.random()<0.3: sup[3]=(n,1,rnd.choice([1e-6,1e-3]))
        loads=[(rnd.randint(1,n),rnd.randint(1,2),rnd.uniform(-10,10)) for _ in range(rnd.randint(0,4))]
        emit(nodes,bars,areas,E,sup,loads,f); return "random n%d"%n

WARN = re.compile(r"warning: spoiled: displacements off by about (\S+)%, bar forces by (\S+)%")
LOST = re.compile(r"warning: node \d+, axis \d+: pivot |warning: \d+ more pivots lost")
TIMEOUT = 600  # seconds a run of zelk or true_error may take before it counts as no solution


def run(build, kind, seed):
    """Runs zelk and true_error on one truss; never raises: a failure is an
    outcome "none" with its reason."""
    r = dict(kind=kind, seed=seed, desc="", outcome="none", why="", est=None, spoiled=False,
             lost=False, named=False)
    try:
        with tempfile.TemporaryDirectory() as t:
            src, out, err = (os.path.join(t, x) for x in ("in.txt", "out.txt", "err.txt"))
            with open(src, "w") as f:
                r["desc"] = case(kind, seed, f)
            with open(src) as i, open(out, "w") as o, open(err, "w") as e:
                z = subprocess.run([os.path.join(build, "analysis/zelk")], stdin=i, stdout=o,
                                   stderr=e, timeout=TIMEOUT)
            with open(err, errors="replace") as e:
                stderr = e.read()
            w = WARN.search(stderr)
            r.update(est=(float(w.group(1)) / 100, float(w.group(2)) / 100) if w else None,
                     spoiled="spoiled" in stderr, lost=LOST.search(stderr) is not None,
                     named="warning: node " in stderr)
            if z.returncode != 0:
                r["why"] = "zelk status %d" % z.returncode
                return r
            with open(src) as i:
                te = subprocess.run([os.path.join(build, "bench/true_error"), out, err], stdin=i,
                                    capture_output=True, text=True, errors="replace",
                                    timeout=TIMEOUT)
        t = te.stdout.split()
        if len(t) == 9 and t[0] == "mechanism":
            r.update(outcome="mechanism", piv=float(t[2]), at=float(t[4]), nnamed=int(t[6]),
                     moving=int(t[8]))
        elif len(t) >= 8 and t[0] == "displacements":
            r.update(outcome="solved", tu=float(t[1]), tn=float(t[3]), piv=float(t[7]))
        else:
            r["why"] = (te.stderr.strip() or "true_error: no output").splitlines()[0][:80]
    except Exception as x:  # a run that cannot be made counts, it does not end the survey
        r["why"] = "%s: %s" % (type(x).__name__, str(x)[:60])
    return r


def err(r):
    """The larger true error of an answer; an undefined one counts as infinite."""
    e = max(r["tu"], r["tn"])
    return math.inf if math.isnan(r["tu"]) or math.isnan(r["tn"]) else e


def rng(xs):
    """min, median and max of a list, or "none"."""
    xs = sorted(xs)
    if not xs: return "none"
    return "%.3g / %.3g / %.3g" % (xs[0], statistics.median(xs), xs[-1])


def line(r, *more):
    print("  ", r["kind"], r["seed"], r["desc"], *more)


def ratios(name, rs):
    """The true error over its estimate, per figure, among the answers rs
    whose figure is off by more than 2% and was estimated."""
    for fig, t, e in (("displacements", "tu", 0), ("bar forces", "tn", 1)):
        xs = [r[t] / r["est"][e] for r in rs if r["est"] and r["est"][e] > 0 and r[t] > 0.02]
        below = [r[t] / r["est"][e] for r in rs if r["est"] and 0 < r["est"][e] < 1 and r[t] > 0.02]
        small = [r[t] / r["est"][e] for r in rs if r["est"] and 0 < r["est"][e] < 0.1 and r[t] > 0.02]
        print("  %s, %s off by more than 2%% and estimated: %d; true error over the estimate "
              "min/median/max %s, within 2x: %d; where the estimate is under 100%%: %s (%d), "
              "under 10%%: %s (%d)"
              % (name, fig, len(xs), rng(xs), sum(1 for x in xs if 0.5 <= x <= 2), rng(below),
                 len(below), rng(small), len(small)))


def main():
    ap = argparse.ArgumentParser(description="Measures zelk's check of the solution against "
                                 "the true error (see the module's docstring).")
    ap.add_argument("--by-kind", action="store_true", help="also a summary line per kind")
    ap.add_argument("build")
    ap.add_argument("count", nargs="?", type=int, default=200)
    ap.add_argument("kinds", nargs="?", default="bridge,mast,grid,random")
    a = ap.parse_args()
    kinds = a.kinds.split(",")
    for k in kinds:
        if k not in KINDS: ap.error("no kind %r; kinds: %s" % (k, ", ".join(KINDS)))
    jobs = os.cpu_count() or 4
    if os.environ.get("JOBS"): jobs = max(1, min(jobs, int(os.environ["JOBS"])))
    todo = [(k, s) for k in kinds for s in range(1, a.count + 1)]
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as ex:
        res = list(ex.map(run, [a.build] * len(todo), [k for k, _ in todo], [s for _, s in todo],
                          chunksize=8))

    solved = [r for r in res if r["outcome"] == "solved"]
    mech = [r for r in res if r["outcome"] == "mechanism"]
    none = [r for r in res if r["outcome"] == "none"]
    for r in solved:
        r["wrong"], r["right"] = err(r) > 0.02, err(r) <= 0.0005
    silent = lambda r: not r["spoiled"] and not r["lost"]
    print("runs %d (%s): solved %d, mechanisms %d, no solution %d" % (
        len(res), ", ".join("%s %d" % (k, a.count) for k in kinds), len(solved), len(mech),
        len(none)))
    for why, n in collections.Counter(r["why"] for r in none).most_common():
        print("  no solution: %s: %d (naming a pivot: %d)"
              % (why, n, sum(1 for r in none if r["why"] == why and r["lost"])))

    wrong = [r for r in solved if r["wrong"]]
    sw = [r for r in wrong if silent(r)]
    print("off by more than 2%%: %d; saying \"spoiled\": %d; naming a lost pivot only: %d; "
          "silent (neither): %d"
          % (len(wrong), sum(1 for r in wrong if r["spoiled"]),
             sum(1 for r in wrong if r["lost"] and not r["spoiled"]), len(sw)))
    for r in sw:
        line(r, "silent: true %.4g / %.4g" % (r["tu"], r["tn"]))
    right = [r for r in solved if r["right"]]
    rs = [r for r in right if r["spoiled"]]
    rs_free = [r for r in rs if not r["lost"]]
    print("right to 0.05%%: %d; saying \"spoiled\": %d, of which naming a lost pivot: %d, "
          "naming none: %d" % (len(right), len(rs), len(rs) - len(rs_free), len(rs_free)))
    for r in rs_free:
        line(r, "spoiled but right: true %.4g / %.4g, estimate %s" % (r["tu"], r["tn"], r["est"]))
    est = [r for r in wrong if r["est"]]
    if est:
        print("smallest estimate among the %d answers off by more than 2%% that gave one: %.3g"
              % (len(est), min(max(r["est"]) for r in est)))
    if right:
        print("smallest printed pivot over its diagonal among the %d right answers: %.3g"
              % (len(right), min(r["piv"] for r in right)))

    print("true error over the estimate, per figure:")
    ratios("all answers", wrong)
    ratios("answers naming no lost pivot", [r for r in wrong if not r["lost"]])

    lost = [r for r in solved if r["lost"]]
    lw = [r for r in lost if r["wrong"]]
    lr = [r for r in lost if r["right"]]
    print("answers naming a lost pivot: %d; saying \"spoiled\": %d; off by more than 2%%: %d "
          "(not saying \"spoiled\": %d); right to 0.05%%: %d (saying \"spoiled\": %d)"
          % (len(lost), sum(1 for r in lost if r["spoiled"]), len(lw),
             sum(1 for r in lw if not r["spoiled"]), len(lr), sum(1 for r in lr if r["spoiled"])))
    quiet = [r for r in lost if not r["spoiled"]]
    if quiet:
        worst = max(quiet, key=err)
        print("  not saying \"spoiled\" (estimate under 0.1%%): %d, true error up to %.3g (%s %d)"
              % (len(quiet), err(worst), worst["kind"], worst["seed"]))
    for fig, t, e in (("displacements", "tu", 0), ("bar forces", "tn", 1)):
        xs = [r[t] / r["est"][e] for r in lost if r["est"] and r["est"][e] > 0]
        print("  %s, with an estimate: %d; true error over the estimate min/median/max %s; "
              "under 0.5: %d, over 2: %d" % (fig, len(xs), rng(xs), sum(1 for x in xs if x < 0.5),
                                              sum(1 for x in xs if x > 2)))
    for r in [r for r in lw if not r["spoiled"]][:10] + [r for r in lr if r["spoiled"]][:10]:
        line(r, "names a pivot: true %.4g / %.4g, estimate %s" % (r["tu"], r["tn"], r["est"]))

    sp = [r for r in mech if r["spoiled"]]
    sm = [r for r in mech if silent(r)]
    print("mechanisms %d: saying \"spoiled\" %d, of which naming a node that moves: %d; "
          "naming a lost pivot: %d; silent (neither): %d"
          % (len(mech), len(sp), sum(1 for r in sp if r["moving"] > 0),
             sum(1 for r in mech if r["lost"]), len(sm)))
    for r in sp:
        if r["moving"] == 0:
            line(r, "names no moving node (%d named)" % r["nnamed"])
    for r in sm:
        line(r, "silent mechanism: pivot %.3g" % r["at"])
    ats = [r["at"] for r in mech if not math.isnan(r["at"])]
    print("mechanism's printed pivot over its diagonal: all %d: min/median/max %s; the %d silent: %s"
          % (len(ats), rng(ats), len(sm), rng([r["at"] for r in sm if not math.isnan(r["at"])])))

    if a.by_kind:
        for k in kinds:
            ks = [r for r in res if r["kind"] == k]
            sv = [r for r in ks if r["outcome"] == "solved"]
            rsk = [r for r in sv if r["right"] and r["spoiled"]]
            print("kind %-13s runs %d, solved %d, mechanisms %d, no solution %d, silent wrong %d, "
                  "right but spoiled %d (naming no pivot %d), silent mechanisms %d"
                  % (k, len(ks), len(sv), sum(1 for r in ks if r["outcome"] == "mechanism"),
                     sum(1 for r in ks if r["outcome"] == "none"),
                     sum(1 for r in sv if r["wrong"] and silent(r)), len(rsk),
                     sum(1 for r in rsk if not r["lost"]),
                     sum(1 for r in ks if r["outcome"] == "mechanism" and silent(r))))


if __name__ == "__main__":
    main()
